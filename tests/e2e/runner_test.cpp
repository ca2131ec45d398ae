// The generic operation runner, paging, event streams, jobs and watch of
// the real binary against tarn-mock.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "json/encode.h"
#include "json/parse.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"
#include "util/strings.h"

namespace tarn::e2e {
namespace {

using json::Value;

std::string header(const Value& request, const std::string& name) {
  for (const json::Member& m : request.find("headers")->as_object()) {
    if (to_lower_ascii(m.key()) == to_lower_ascii(name)) return std::string(m.value.as_string());
  }
  return {};
}

Value parse(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

// The error record of the envelope, the last line of standard error.
Value envelope_error(const ProcessResult& r) {
  std::string text = r.err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t nl = text.rfind('\n');
  Value v = parse(text.substr(nl == std::string::npos ? 0 : nl + 1));
  const Value* e = v.find("error");
  return e == nullptr ? Value() : *e;
}

std::string read(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), sum, &size, EVP_sha256(), nullptr);
  std::string out;
  static const char hex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[sum[i] >> 4];
    out += hex[sum[i] & 15];
  }
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out = split(text, "\n");
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

class RunnerE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  void SetUp() override {
    ASSERT_TRUE(mock.running());
    tarn.store_session(mock.url(), mock.new_session());
    tarn.select_project(mock.url(), "my-game");
  }

  ProcessResult run(const std::vector<std::string>& words) { return tarn.run(words); }
};

TEST_F(RunnerE2E, DryRunSendsNothing) {
  ProcessResult r = run({"dashboard", "views", "update", "--id", "v 1", "--set", "expected_revision=3", "--set",
                         "api_token=\"t\"", "--set", "layout={\"client_secret\":\"x\",\"columns\":2}", "--dry-run"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, R"({
  "contract": "tarn.commands.v1",
  "effect": "write",
  "file": "",
  "host": ")" + mock.url() +
                       R"(",
  "input": {
    "api_token": "[redacted]",
    "expected_revision": 3,
    "layout": {
      "client_secret": "[redacted]",
      "columns": 2
    }
  },
  "method": "PATCH",
  "operation": "dashboard.views.update",
  "path": "/api/dashboard/views/v%201?product=my-game",
  "preview_only": true,
  "server_validated": false
}
)");
  // Validation still comes first.
  ProcessResult invalid = run({"dashboard", "views", "update", "--id", "v1", "--dry-run"});
  EXPECT_EQ(invalid.exit_code, 2);
  EXPECT_EQ(envelope_error(invalid).find("message")->as_string(),
            "expected_revision is required; inspect tarn schema for this operation");
  EXPECT_TRUE(mock.requests().empty());
}

TEST_F(RunnerE2E, ReadInEachFormat) {
  ProcessResult json = run({"wishlists", "list", "--from", "2026-03-01", "--to", "2026-03-07"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  auto sent = mock.requests_to("GET", "/api/wishlists");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].find("query")->as_string(), "end_date=2026-03-07&product=my-game&start_date=2026-03-01");
  EXPECT_EQ(header(sent[0], "X-Tarn-Command"), "wishlists.list");
  Value envelope = parse(json.out);
  EXPECT_EQ(envelope.find("provenance")->find("invocation_id")->as_string(), header(sent[0], "X-Tarn-Invocation-Id"));
  EXPECT_EQ(envelope.find("provenance")->find("request_id")->as_string(), "req-wishlists-1");
  EXPECT_EQ(envelope.find("project")->as_string(), "my-game");
  // Keys sorted whatever order they came in, and markup escaped.
  EXPECT_NE(json.out.find("  \"data\": {\n    \"alpha\": 2,\n    \"product\": \"my-game\",\n    \"rows\": ["),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"note\": \"\\u003cb\\u003elaunch\\u003c/b\\u003e\""), std::string::npos);

  ProcessResult csv = run({"wishlists", "list", "--format", "csv", "--fields", "rows"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out, "country,date,note,wishlists\n,2026-03-01,<b>launch</b>,12\nDE,2026-03-02,,15\n");

  ProcessResult ndjson = run({"wishlists.list", "--format=ndjson", "--fields=rows"});
  ASSERT_EQ(ndjson.exit_code, 0) << ndjson.err;
  EXPECT_EQ(ndjson.out,
            "{\"date\":\"2026-03-01\",\"note\":\"\\u003cb\\u003elaunch\\u003c/b\\u003e\",\"wishlists\":12}\n"
            "{\"country\":\"DE\",\"date\":\"2026-03-02\",\"wishlists\":15}\n");

  ProcessResult pair = run({"wishlists", "list", "--fields", "summary.total,alpha", "--project", "other-game"});
  ASSERT_EQ(pair.exit_code, 0) << pair.err;
  EXPECT_NE(pair.out.find("\"data\": {\n    \"alpha\": 2,\n    \"summary.total\": 27\n  },"), std::string::npos);
  EXPECT_NE(pair.out.find("\"agent_context\": \"tarn context --project other-game\""), std::string::npos);

  ProcessResult bad = run({"wishlists", "list", "--fields", "rows.5"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(envelope_error(bad).find("message")->as_string(), "invalid array field \"rows.5\"");
}

TEST_F(RunnerE2E, WriteWithIdempotencyKey) {
  std::vector<std::string> create{"publishing", "publications",      "create", "--platform", "x", "--internal-title",
                                  "Launch",     "--idempotency-key", "key-1"};
  ProcessResult first = run(create);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ProcessResult again = run(create);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(parse(first.out).find("data")->find("publication")->find("id")->as_string(), "pub_1");
  EXPECT_EQ(parse(again.out).find("data")->find("publication")->find("id")->as_string(), "pub_1");
  auto sent = mock.requests_to("POST", "/api/publishing/publications");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(header(sent[0], "Idempotency-Key"), "key-1");
  EXPECT_EQ(header(sent[0], "Content-Type"), "application/json");
  EXPECT_EQ(sent[0].find("body")->as_string(), R"({"internal_title":"Launch","platform":"x"})");

  create[6] = "Changed";
  ProcessResult conflict = run(create);
  EXPECT_EQ(conflict.exit_code, 6);
  Value e = envelope_error(conflict);
  EXPECT_EQ(e.find("code")->as_string(), "idempotency_conflict");
  EXPECT_EQ(e.find("http_status")->as_number(), 409);
  EXPECT_FALSE(e.find("retryable")->as_bool());

  ProcessResult refused = run({"wishlists", "list", "--idempotency-key", "k"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(envelope_error(refused).find("message")->as_string(),
            "this operation does not support durable idempotency; do not retry an uncertain write");

  ProcessResult invalid = run({"publishing", "publications", "create", "--platform", "myspace"});
  EXPECT_EQ(invalid.exit_code, 2);
  EXPECT_EQ(envelope_error(invalid).find("code")->as_string(), "invalid_input");
}

TEST_F(RunnerE2E, UploadStreamsTheFile) {
  const std::string small = tarn.path("avatar.png");
  std::ofstream(small, std::ios::binary) << "PNG small";
  ProcessResult r =
      run({"account", "avatar", "create", "--file", small, "--set", "caption=\"hi there\"", "--set", "size=1000000"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Value data = *parse(r.out).find("data");
  EXPECT_EQ(json::compact(*data.find("fields")), R"({"caption":"hi there","size":"1e+06"})");
  const Value& file = data.find("files")->as_array().at(0);
  EXPECT_EQ(file.find("name")->as_string(), "file");
  EXPECT_EQ(file.find("filename")->as_string(), "avatar.png");
  EXPECT_EQ(file.find("content_type")->as_string(), "image/png");
  EXPECT_EQ(file.find("content")->as_string(), "PNG small");
  auto sent = mock.requests_to("POST", "/api/account/avatar");
  EXPECT_EQ(header(sent.at(0), "Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);

  // A larger file under another field name.
  const std::string big = tarn.path("clip.mp4");
  std::string bytes(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  std::ofstream(big, std::ios::binary) << bytes;
  ProcessResult large = run({"account", "avatar", "create", "--upload", big, "--file-field", "video"});
  ASSERT_EQ(large.exit_code, 0) << large.err;
  const Value answer = parse(large.out);
  const Value& part = answer.find("data")->find("files")->as_array().at(0);
  EXPECT_EQ(part.find("name")->as_string(), "video");
  EXPECT_EQ(part.find("content_type")->as_string(), "video/mp4");
  EXPECT_EQ(part.find("size")->as_number(), static_cast<double>(bytes.size()));

  ProcessResult missing = run({"account", "avatar", "create", "--file", tarn.path("nope.png")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(envelope_error(missing).find("message")->as_string(),
            "open " + tarn.path("nope.png") + ": no such file or directory");
  EXPECT_EQ(mock.requests_to("POST", "/api/account/avatar").size(), 2u) << "nothing sent for a missing file";
}

TEST_F(RunnerE2E, DownloadToANewFile) {
  const std::string path = tarn.path("preview.png");
  ProcessResult r = run({"content", "assets", "download", "--id", "a1", "--output", path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string bytes = read(path);
  EXPECT_EQ(bytes.size(), 300000u);
  EXPECT_EQ(r.out,
            "{\n  \"command\": \"content.assets.download\",\n  \"contract\": \"tarn.commands.v1\",\n"
            "  \"output\": \"" +
                path + "\",\n  \"sha256\": \"" + sha256_hex(bytes) + "\"\n}\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ProcessResult again = run({"content", "assets", "download", "--id", "a1", "--output", path});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(envelope_error(again).find("message")->as_string(), "open " + path + ": file exists");
  EXPECT_EQ(read(path), bytes);

  ProcessResult unsaved = run({"content", "assets", "download", "--id", "a1"});
  EXPECT_EQ(unsaved.exit_code, 1);
  EXPECT_EQ(envelope_error(unsaved).find("code")->as_string(), "output_required");
}

TEST_F(RunnerE2E, ADownloadIsSavedAsSentNeverExpanded) {
  // A service that gzips whether asked or not: 8 MiB of zeros in a few KiB.
  const std::string expanded(8 * 1024 * 1024, '0');
  mock.script(json::Object::record({{"method", "GET"},
                                    {"path", "/api/content/assets/a1/preview"},
                                    {"content_type", "application/octet-stream"},
                                    {"gzip", true},
                                    {"body", expanded}}));
  const std::string path = tarn.path("preview.bin");
  ProcessResult r = run({"content", "assets", "download", "--id", "a1", "--output", path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string saved = read(path);
  EXPECT_LT(saved.size(), 64u * 1024);
  EXPECT_EQ(saved.substr(0, 2), "\x1f\x8b") << "the bytes as they came";
  EXPECT_NE(r.out.find(sha256_hex(saved)), std::string::npos) << r.out;
  auto sent = mock.requests_to("GET", "/api/content/assets/a1/preview");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(header(sent[0], "Accept-Encoding"), "identity");

  // Answers held in memory may still come compressed.
  ASSERT_EQ(run({"wishlists", "list"}).exit_code, 0);
  EXPECT_EQ(header(mock.requests_to("GET", "/api/wishlists").at(0), "Accept-Encoding"), "gzip");
}

TEST_F(RunnerE2E, AnInterruptedDownloadLeavesNoFile) {
  mock.script(json::Object::record({{"method", "GET"},
                                    {"path", "/api/content/assets/a1/preview"},
                                    {"content_type", "image/png"},
                                    {"body", std::string(100000, 'p')},
                                    {"body_pieces", 100},
                                    {"piece_delay_ms", 200}}));
  const std::string path = tarn.path("preview.png");
  auto download = tarn.start({"content", "assets", "download", "--id", "a1", "--output", path});
  for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "the download never began";
  download->signal(SIGINT);
  ProcessResult r = download->finish(std::chrono::seconds(20));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RunnerE2E, InputFilesHoldAtMost16MiB) {
  auto message = [](const ProcessResult& r) { return std::string(envelope_error(r).find("message")->as_string()); };
  ProcessResult endless = run({"publishing", "publications", "create", "--input", "/dev/zero"});
  EXPECT_EQ(endless.exit_code, 1) << endless.err;
  EXPECT_EQ(message(endless),
            "--input /dev/zero is larger than the 16 MiB (16777216 bytes) that an input file may hold");

  const std::string big = tarn.path("big.json");
  std::ofstream(big) << "{\"internal_title\":\"" << std::string(16 * 1024 * 1024, 'x') << "\"}";
  ProcessResult file = run({"publishing", "publications", "create", "--input", big});
  EXPECT_EQ(file.exit_code, 1) << file.err;
  EXPECT_EQ(message(file),
            "--input " + big + " is larger than the 16 MiB (16777216 bytes) that an input file may hold");
  EXPECT_TRUE(mock.requests().empty());
}

TEST_F(RunnerE2E, RedirectBecomesAHandoff) {
  ProcessResult r = run({"dashboard", "views", "export", "--id", "v 1", "--fields", "url"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"data\": \"https://exports.tarn.example/views/v 1.pdf\""), std::string::npos) << r.out;
  EXPECT_EQ(mock.requests_to("GET", "/api/dashboard/views/v 1/export").size(), 1u);

  mock.script(parse(R"({"path":"/api/dashboard/views/v2/export","status":302,
                        "headers":{"Location":"http://exports.tarn.example/x"},"body":""})"));
  ProcessResult untrusted = run({"dashboard", "views", "export", "--id", "v2"});
  EXPECT_EQ(untrusted.exit_code, 1);
  EXPECT_EQ(envelope_error(untrusted).find("message")->as_string(), "untrusted redirect target");
}

TEST_F(RunnerE2E, BareRedirectOfAWriteOrAStreamSaysWhatHappened) {
  const std::string expected =
      "Tarn API 302 Found: the service redirected the request, and redirects are not followed";
  mock.script(parse(R"({"method":"POST","path":"/api/publishing/publications","status":302,
                        "headers":{"Location":"https://elsewhere.tarn.example/x"},"body":""})"));
  ProcessResult write = run({"publishing", "publications", "create", "--platform", "x", "--internal-title", "t"});
  EXPECT_EQ(write.exit_code, 1);
  EXPECT_EQ(envelope_error(write).find("message")->as_string(), expected) << write.err;

  mock.script(parse(R"({"method":"GET","path":"/api/notifications/stream","status":302,
                        "headers":{"Location":"https://elsewhere.tarn.example/x"},"body":""})"));
  ProcessResult watch = run({"watch", "notifications", "--timeout", "5s"});
  EXPECT_EQ(watch.exit_code, 1);
  EXPECT_EQ(envelope_error(watch).find("message")->as_string(), expected) << watch.err;
}

TEST_F(RunnerE2E, AllPages) {
  ProcessResult r = run({"reviews", "list", "--all", "--fields", "pagination,total"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"pages\": 3,\n      \"returned\": 437"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"request_id\": \"\""), std::string::npos);
  std::vector<std::string> queries;
  for (const Value& req : mock.requests_to("GET", "/api/reviews")) queries.emplace_back(req.find("query")->as_string());
  EXPECT_EQ(queries, (std::vector<std::string>{"limit=200&product=my-game", "limit=200&offset=200&product=my-game",
                                               "limit=200&offset=400&product=my-game"}));

  ProcessResult cursor =
      run({"content", "assets", "list", "--all", "--limit", "2", "--format", "ndjson", "--fields", "assets"});
  ASSERT_EQ(cursor.exit_code, 0) << cursor.err;
  EXPECT_EQ(lines(cursor.out).size(), 5u) << cursor.out;

  mock.settings(parse(R"({"reviews_total_drift":1})"));
  ProcessResult changed = run({"reviews", "list", "--all"});
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_EQ(changed.out, "");
  EXPECT_EQ(envelope_error(changed).find("code")->as_string(), "pagination_changed");

  ProcessResult write = run({"publishing", "publications", "create", "--platform", "x", "--all"});
  EXPECT_EQ(write.exit_code, 1);
  EXPECT_EQ(envelope_error(write).find("message")->as_string(), "--all requires a read operation");
}

TEST_F(RunnerE2E, OneConnectionCarriesAWholeRun) {
  mock.settings(parse(R"({"reviews_total":12})"));
  ProcessResult r = run({"reviews", "list", "--all", "--limit", "1", "--fields", "pagination"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::set<double> ports;
  for (const Value& req : mock.requests_to("GET", "/api/reviews")) ports.insert(req.find("client_port")->as_number());
  EXPECT_EQ(mock.requests_to("GET", "/api/reviews").size(), 12u);
  EXPECT_EQ(ports.size(), 1u);
}

TEST_F(RunnerE2E, ChatMessagesStream) {
  ProcessResult r = run({"chat", "messages", "create", "--id", "t1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{\"contract\":\"tarn.events.v1\",\"data\":{\"text\":\"Hel\"},\"event\":\"delta\",\"id\":\"m1\"}\n"
      "{\"contract\":\"tarn.events.v1\",\"data\":{\"text\":\"lo\"},\"event\":\"delta\",\"id\":\"m2\"}\n"
      "{\"contract\":\"tarn.events.v1\",\"data\":\"plain text\\nsecond line\",\"event\":\"done\",\"id\":\"m2\"}\n");

  // Cut by its deadline, a write's stream is outcome_unknown.
  mock.settings(parse(R"({"chat_hold_ms":10000})"));
  ProcessResult cut = run({"chat", "messages", "create", "--id", "t1", "--timeout", "1s"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_EQ(cut.out,
            "{\"contract\":\"tarn.events.v1\",\"data\":{\"text\":\"Hel\"},\"event\":\"delta\",\"id\":\"m1\"}\n");
  Value e = envelope_error(cut);
  EXPECT_EQ(e.find("code")->as_string(), "outcome_unknown");
  EXPECT_EQ(json::compact(*e.find("details")), R"({"last_event_id":"m1"})");
}

TEST_F(RunnerE2E, JobsGetWaits) {
  mock.settings(parse(R"({"jobs":{"b1":["queued","running","Completed"],"p1":["publishing","failed"],"s1":[null]}})"));
  ProcessResult r = run({"jobs", "get", "b1", "--kind", "quill", "--wait", "--interval", "100ms"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, R"({
  "contract": "tarn.jobs.v1",
  "id": "b1",
  "kind": "quill",
  "status": "completed",
  "terminal": true,
  "success": true,
  "data": {
    "batch": {
      "id": "b1",
      "status": "Completed"
    }
  }
}
)");
  auto polls = mock.requests_to("GET", "/api/quill/batch");
  ASSERT_EQ(polls.size(), 3u);
  EXPECT_EQ(polls[0].find("query")->as_string(), "id=b1&product=my-game");

  ProcessResult failed = run({"jobs", "get", "p1", "--kind", "publishing", "--wait", "--interval", "100ms"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.out.find("\"success\": false"), std::string::npos);
  EXPECT_EQ(envelope_error(failed).find("code")->as_string(), "job_failed");

  ProcessResult unknown = run({"jobs", "get", "s1", "--kind", "socials", "--wait"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(envelope_error(unknown).find("code")->as_string(), "unknown_job_state");

  ProcessResult usage = run({"jobs", "get", "b1", "--kind", "quill", "--bogus"});
  EXPECT_EQ(usage.exit_code, 1);
  EXPECT_NE(usage.err.find("flag provided but not defined: -bogus\nUsage of jobs get:\n"), std::string::npos)
      << usage.err;
}

TEST_F(RunnerE2E, WatchUntilItsTimeLimit) {
  ProcessResult r = run({"watch", "notifications", "--timeout", "1s", "--last-event-id", "41"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"contract\":\"tarn.events.v1\",\"data\":{\"seq\":42,\"title\":\"\\u003cupdate\\u003e\"},"
            "\"event\":\"notification\",\"id\":\"42\"}\n"
            "{\"contract\":\"tarn.events.v1\",\"data\":{\"seq\":43,\"title\":\"\\u003cupdate\\u003e\"},"
            "\"event\":\"notification\",\"id\":\"43\"}\n"
            "{\"contract\":\"tarn.events.v1\",\"event\":\"stream_end\",\"id\":\"43\",\"reason\":\"context deadline "
            "exceeded\"}\n");
  auto sent = mock.requests_to("GET", "/api/notifications/stream");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(header(sent[0], "Last-Event-Id"), "41");
  EXPECT_EQ(header(sent[0], "Accept"), "text/event-stream");

  ProcessResult other = run({"watch", "foo"});
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_EQ(envelope_error(other).find("message")->as_string(), "unknown stream \"foo\"");
}

TEST_F(RunnerE2E, InterruptEndsAWatchCleanly) {
  auto watch = tarn.start({"watch", "attention", "--timeout", "1m"});
  // Wait until the stream is open.
  for (int i = 0; i < 100 && mock.requests_to("GET", "/api/ui-attention/stream").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  watch->signal(SIGINT);
  ProcessResult r = watch->finish(std::chrono::seconds(20));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), 3u) << r.out;
  EXPECT_EQ(got[2],
            "{\"contract\":\"tarn.events.v1\",\"event\":\"stream_end\",\"id\":\"2\",\"reason\":\"context canceled\"}");
}

TEST_F(RunnerE2E, ServiceErrorsSetTheExitStatus) {
  struct Case {
    const char* method;
    int status;
    const char* body;
    int exit_code;
    const char* code;
    bool retryable;
  };
  const Case cases[] = {
      {"GET", 404, R"({"error":{"code":"invalid_input","message":"No such thing"}})", 5, "invalid_input", false},
      {"GET", 500, "internal trouble", 1, "api_error", true},
      {"GET", 503, "", 1, "unavailable", true},
      {"POST", 503, "", 1, "unavailable", false},
      {"POST", 409, R"({"error":"already exists"})", 6, "conflict", false},
      {"GET", 429, R"({"error":"slow down"})", 7, "rate_limited", true},
  };
  for (const Case& c : cases) {
    bool read = std::string(c.method) == "GET";
    std::string path = read ? "/api/wishlists" : "/api/publishing/publications";
    mock.script(json::Object{{"method", c.method},
                             {"path", path},
                             {"status", c.status},
                             {"body", c.body},
                             {"headers", json::Object{{"X-Request-ID", "req-err"}}}});
    ProcessResult r =
        read ? run({"wishlists", "list"}) : run({"publishing", "publications", "create", "--platform", "x"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.method << " " << c.status << ": " << r.err;
    EXPECT_EQ(r.out, "");
    Value e = envelope_error(r);
    EXPECT_EQ(e.find("code")->as_string(), c.code) << c.status;
    EXPECT_EQ(e.find("http_status")->as_number(), c.status);
    EXPECT_EQ(e.find("request_id")->as_string(), "req-err");
    EXPECT_EQ(e.find("retryable")->as_bool(), c.retryable) << c.method << " " << c.status;
  }
}

TEST_F(RunnerE2E, BuiltInOperations) {
  ProcessResult usage = run({"usage", "--days", "7"});
  ASSERT_EQ(usage.exit_code, 0) << usage.err;
  EXPECT_EQ(parse(usage.out).find("data")->find("days")->as_number(), 7);
  EXPECT_EQ(mock.requests_to("GET", "/api/cli/v1/usage").at(0).find("query")->as_string(), "days=7");

  ProcessResult caps = run({"capabilities"});
  ASSERT_EQ(caps.exit_code, 0) << caps.err;
  EXPECT_EQ(mock.requests_to("GET", "/api/cli/v1/capabilities").at(0).find("query")->as_string(), "")
      << "not project-scoped: the selection is not sent";
  EXPECT_EQ(parse(caps.out).find("command")->as_string(), "capabilities");

  ProcessResult help = run({"usage", "--help"});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  EXPECT_EQ(parse(help.out).find("path")->as_string(), "/api/cli/v1/usage");
}

}  // namespace
}  // namespace tarn::e2e
