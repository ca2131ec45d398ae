// Diagnostic capture of the real program against tarn-mock. Capture talks
// to the built-in default host only, so these tests run the build of tarn
// whose default host is tarn-mock on a fixed loopback port, and take turns
// on that port across test processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "json/parse.h"
#include "support/build_paths.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"
#include "util/sha256.h"

namespace tarn::e2e {
namespace {

using json::Object;
using json::Value;

// Paths with their queries, passed as --path values; kEvents' query is later compared with what
// the mock received.
const std::string kCalendar = "/api/steam-page/calendar?product=my-game";
const std::string kEvents =
    "/api/socials/events-page?product=my-game&start_date=2026-10-01&end_date=2026-10-07&limit=5&platform=x,youtube";
const std::string kAudience = "/api/socials/audience?product=my-game&start_date=2026-10-01&end_date=2026-10-01";

// Holds the fixed port for one test at a time, across processes.
class PortTurn {
 public:
  PortTurn() {
    std::string path = "/tmp/tarn-diagnostics-e2e-" + std::to_string(TARN_DIAGNOSTICS_TEST_PORT) + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~PortTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  PortTurn(const PortTurn&) = delete;
  PortTurn& operator=(const PortTurn&) = delete;

 private:
  int fd_ = -1;
};

// A request's header value as recorded by the mock, or an empty string when the header was not
// sent.
std::string header(const Value& request, const std::string& name) {
  const Value* v = request.find("headers")->find(name);
  return v == nullptr ? std::string() : std::string(v->as_string());
}

// The "error" member of the JSON on stderr, or a default Value when stderr is not JSON or has no
// error.
Value error_of(const ProcessResult& r) {
  auto v = json::parse(r.err);
  if (!v || v->find("error") == nullptr) return Value();
  return *v->find("error");
}

// turn is declared first, so the lock is held before the mock binds the fixed port, and, since
// members are destroyed in reverse order, it is released only after the mock is gone.
class DiagnosticsE2E : public ::testing::Test {
 protected:
  PortTurn turn;
  MockServer mock{TARN_DIAGNOSTICS_TEST_PORT};
  // An empty host; SetUp also removes TARN_API_URL so the program falls back on its built-in host,
  // the mock.
  TarnEnv tarn{""};

  void SetUp() override {
    ASSERT_TRUE(mock.running());
    ASSERT_EQ(mock.port(), TARN_DIAGNOSTICS_TEST_PORT);
    tarn.env.erase("TARN_API_URL");  // the default host is the mock
  }

  void sign_in() { tarn.store_session(mock.url(), mock.new_session()); }

  // Runs the diagnostics build with "diagnostics get" and the given words, no stdin and the test's
  // environment; limit caps how long the child may run, 30 s by default.
  ProcessResult diagnostics(const std::vector<std::string>& words,
                            std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::vector<std::string> argv{TARN_DIAGNOSTICS_BINARY, "diagnostics", "get"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_process(argv, tarn.env, "", limit);
  }

  // The document on standard output.
  Value document(const ProcessResult& r) {
    auto v = json::parse(r.out);
    EXPECT_TRUE(v) << r.out;
    if (!v) return Value();
    EXPECT_EQ(v->find("contract")->as_string(), "tarn.diagnostics.v1");
    EXPECT_EQ(v->find("origin")->as_string(), mock.url());
    return *v;
  }
};

TEST_F(DiagnosticsE2E, CapturesAuditedReads) {
  sign_in();
  // Capture goes straight to the service, never through a proxy.
  tarn.env["http_proxy"] = "http://127.0.0.1:9";
  // Both "--path value" and "--path=value" forms are accepted; receipts follow the order of the
  // paths.
  ProcessResult r = diagnostics({"--path", kCalendar, "--path", kEvents, "--path=" + kAudience, "--max-rows", "10"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Value doc = document(r);
  const json::Array& receipts = doc.find("receipts")->as_array();
  ASSERT_EQ(receipts.size(), 3u);

  const std::vector<std::string> paths{kCalendar, kEvents, kAudience};
  // The number of array elements expected in each receipt, in path order.
  const std::vector<double> elements{3, 5, 2};
  std::set<std::string> request_ids;
  for (std::size_t i = 0; i < receipts.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const Value& receipt = receipts[i];
    EXPECT_EQ(receipt.find("method")->as_string(), "GET");
    EXPECT_EQ(receipt.find("path")->as_string(), paths[i]);
    EXPECT_EQ(receipt.find("status")->as_number(), 200);
    EXPECT_EQ(receipt.find("array_elements")->as_number(), elements[i]);
    EXPECT_EQ(receipt.find("error"), nullptr);
    std::string body(receipt.find("json_text")->as_string());
    EXPECT_TRUE(json::parse(body));
    // body_sha256 is the hash of the json_text kept in the receipt, so the stored text can be
    // checked against it.
    EXPECT_EQ(receipt.find("body_sha256")->as_string(), sha256_hex(body));

    const Value& headers = *receipt.find("headers");
    std::vector<std::string> names;
    for (const json::Member& m : headers.as_object()) names.emplace_back(m.key());
    // Exactly these response headers are kept, in this order; any other header the mock sends is
    // left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Cache-Control", "Content-Type", "ETag", "Last-Modified",
                                               "Server-Timing", "X-Request-ID", "X-Tarn-Analytics-Backend"}));
    EXPECT_EQ(headers.find("Server-Timing")->as_array().size(), 2u);
    // Header values are kept as arrays; Server-Timing has two entries, and each X-Request-ID is
    // collected.
    request_ids.insert(std::string(headers.find("X-Request-ID")->as_array()[0].as_string()));
  }
  // The mock names each request after its client port: a new connection each time.
  EXPECT_EQ(request_ids.size(), 3u);

  std::vector<Value> seen = mock.requests();
  ASSERT_EQ(seen.size(), 3u);
  std::string token = header(seen[0], "Authorization");
  EXPECT_EQ(token.rfind("Bearer ", 0), 0u);
  for (const Value& request : seen) {
    EXPECT_EQ(request.find("method")->as_string(), "GET");
    EXPECT_EQ(header(request, "Authorization"), token);
    EXPECT_EQ(header(request, "Accept"), "application/json");
    EXPECT_EQ(header(request, "User-Agent"), "tarn-cli/" + tarn_version());
    EXPECT_EQ(header(request, "X-Tarn-Command"), "diagnostics.get");
    // Every request in a batch carries the same token and the same invocation id as the first.
    EXPECT_EQ(header(request, "X-Tarn-Invocation-Id"), header(seen[0], "X-Tarn-Invocation-Id"));
  }
  // The query reaches the mock exactly as given in the path, with its parameter order unchanged.
  EXPECT_EQ(seen[1].find("query")->as_string(), kEvents.substr(kEvents.find('?') + 1));
}

TEST_F(DiagnosticsE2E, AnyOtherHostFailsBeforeAnyRequest) {
  sign_in();
  const std::string other = "http://localhost:" + std::to_string(mock.port());  // the same server, another name
  for (bool through_environment : {false, true}) {
    SCOPED_TRACE(through_environment ? "TARN_API_URL" : "--host");
    ProcessResult r;
    if (through_environment) {
      auto env = tarn.env;
      env["TARN_API_URL"] = other;
      r = run_process({TARN_DIAGNOSTICS_BINARY, "diagnostics", "get", "--path", kCalendar}, env);
    } else {
      r = diagnostics({"--path", kCalendar, "--host", other});
    }
    EXPECT_EQ(r.exit_code, 1);
    // Even when refused, stdout carries the document with null receipts, and the error on stderr
    // names the one host that is allowed.
    EXPECT_EQ(r.out, "{\n  \"contract\": \"tarn.diagnostics.v1\",\n  \"origin\": \"" + mock.url() +
                         "\",\n  \"receipts\": null\n}\n");
    EXPECT_EQ(error_of(r).find("message")->as_string(), "diagnostics require exactly " + mock.url());
  }
  EXPECT_TRUE(mock.requests().empty());
}

TEST_F(DiagnosticsE2E, RedirectIsRejectedAndNotFollowed) {
  sign_in();
  // The first path answers 302 with a Location pointing at the second path's route.
  mock.script(Object::record({{"method", "GET"},
                              {"path", "/api/steam-page/calendar"},
                              {"status", 302},
                              {"headers", Object{{"Location", mock.url() + kAudience}}},
                              {"body", ""}}));
  ProcessResult r = diagnostics({"--path", kCalendar, "--path", kAudience});
  EXPECT_EQ(r.exit_code, 1);
  Value doc = document(r);
  const json::Array& receipts = doc.find("receipts")->as_array();
  // Capture stops at the first rejected receipt: the second path is never requested, and the
  // redirect is not followed, so the mock sees one request.
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].find("status")->as_number(), 302);
  EXPECT_EQ(receipts[0].find("error")->as_string(), "diagnostic redirect rejected");
  EXPECT_EQ(receipts[0].find("json_text"), nullptr);
  Value error = error_of(r);
  EXPECT_EQ(error.find("code")->as_string(), "diagnostic_rejected");
  EXPECT_EQ(error.find("http_status")->as_number(), 302);
  EXPECT_TRUE(mock.requests_to("GET", "/api/socials/audience").empty());
  EXPECT_EQ(mock.requests().size(), 1u);
}

TEST_F(DiagnosticsE2E, UsesOnlyAnExistingToken) {
  // With no stored session, the run exits 3 with unauthenticated and a null receipts list, and
  // sends nothing.
  ProcessResult none = diagnostics({"--path", kCalendar});
  EXPECT_EQ(none.exit_code, 3);
  EXPECT_EQ(error_of(none).find("code")->as_string(), "unauthenticated");
  EXPECT_EQ(document(none).find("receipts")->is_null(), true);
  EXPECT_TRUE(mock.requests().empty());

  // A token in TARN_TOKEN is used in place of a stored session.
  tarn.env["TARN_TOKEN"] = mock.new_session().access_token;
  ProcessResult from_environment = diagnostics({"--path", kCalendar});
  EXPECT_EQ(from_environment.exit_code, 0) << from_environment.err;
  EXPECT_EQ(mock.requests().size(), 1u);
}

TEST_F(DiagnosticsE2E, StalledBodyEndsAtTheBatchDeadline) {
  sign_in();
  // The mock sends the head of this route's answer but stalls its body; the 1 s --timeout ends the
  // read, so the receipt keeps the 200 status with an error and no body.
  mock.settings(Object{{"stall_body_path", "/api/socials/audience"}});
  ProcessResult r = diagnostics({"--path", kAudience, "--timeout", "1s"});
  EXPECT_EQ(r.exit_code, 1) << r.err;  // its own deadline, before the watchdog
  Value doc = document(r);
  const json::Array& receipts = doc.find("receipts")->as_array();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].find("status")->as_number(), 200);
  EXPECT_EQ(receipts[0].find("error")->as_string(), "diagnostic body read failed or deadline exceeded");
  EXPECT_EQ(error_of(r).find("code")->as_string(), "diagnostic_rejected");
}

// A read that never returns (here the credentials file is a pipe nobody
// writes) is what the watchdog is for: the process ends with 124 and says
// nothing.
TEST_F(DiagnosticsE2E, WatchdogEndsAHungRun) {
  // The config directory is created with credentials.json as a FIFO, so opening it for reading
  // blocks because nothing writes to it.
  ASSERT_EQ(::mkdir(tarn.config_dir().c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((tarn.config_dir() + "/credentials.json").c_str(), 0600), 0);
  // The 20 s limit is far above the 1 s --timeout; timed_out staying false shows the program ended
  // itself with 124, with no output and no request sent.
  ProcessResult r = diagnostics({"--path", kCalendar, "--timeout", "1s"}, std::chrono::seconds(20));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(mock.requests().empty());
}

}  // namespace
}  // namespace tarn::e2e
