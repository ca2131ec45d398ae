/*
 * Tests for ApiClient::execute, the generic request runner. They check what it sends: the path
 * check, bearer token, Accept, caller headers and no time limit. They check how it classifies
 * failures: a transport failure on a write becomes outcome_unknown, a read passes it through, and
 * service statuses map to codes with retryability. Also covered are the single token refresh after
 * a 401 on a read, redirects turned into handoff documents, the 64 MiB limit on bodies held in
 * memory, and downloads streamed to a new file that is removed when cut. Each case uses a fresh
 * TestClient or queues replies on one route.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "client/command_error.h"
#include "client/api_client.h"
#include "testing/test_client.h"
#include "json/encode.h"
#include "testing/temp_dir.h"

namespace tarn::client {
namespace {

using Reply = testing::FakeTransport::Reply;
using testing::TestClient;

// A content type is set only with a non-empty body, so GET requests carry none.
OperationRequest request(std::string method, std::string path, std::string body = {}) {
  OperationRequest r;
  r.method = std::move(method);
  r.path = std::move(path);
  if (!body.empty()) {
    r.content_type = "application/json";
    r.body = std::move(body);
  }
  return r;
}

std::string read(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

// True when stat succeeds, which lets the tests check that a file was removed or never created.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The repeated X-Extra header must keep both values in order; the invocation id and User-Agent are
// added by identify.
TEST(Execute, SendsIdentityBodyAndExtraHeadersWithoutATimeLimit) {
  TestClient t;
  t.transport.on("POST", t.url("/api/things?product=p"), Reply::json(201, R"({"id":"t1"})"));
  OperationRequest r = request("POST", "/api/things?product=p", R"({"a":1})");
  r.headers.set("Idempotency-Key", "k-1");
  r.headers.add("X-Extra", "one");
  r.headers.add("X-Extra", "two");
  auto got = t.client.execute(Context::background(), r);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->body, R"({"id":"t1"})");
  const HttpRequest& sent = t.transport.requests().at(0);
  EXPECT_EQ(sent.body, R"({"a":1})");
  EXPECT_EQ(sent.timeout, Duration::zero());
  EXPECT_EQ(sent.headers.get("Authorization"), "Bearer " + t.token);
  EXPECT_EQ(sent.headers.get("Accept"), "application/json");
  EXPECT_EQ(sent.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(sent.headers.get("Idempotency-Key"), "k-1");
  EXPECT_EQ(sent.headers.values("X-Extra"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(sent.headers.get("X-Tarn-Invocation-Id"), t.client.invocation_id);
  EXPECT_EQ(sent.headers.get("User-Agent"), "tarn-cli/c8724418");
}

TEST(Execute, RefusesPathsOutsideTheApi) {
  TestClient t;
  // The first two fail the "/api/" prefix; the third has the prefix but contains "://" in its
  // query, which is refused anywhere in the path. No request reaches the transport.
  for (const char* path : {"/health", "api/x", "/api/x?next=https://evil.example"}) {
    auto got = t.client.execute(Context::background(), request("GET", path));
    ASSERT_FALSE(got) << path;
    EXPECT_EQ(got.error().message(), "invalid Tarn API path");
  }
  EXPECT_TRUE(t.transport.requests().empty());
}

TEST(Execute, ServiceErrors) {
  struct Case {
    const char* method;
    int status;
    const char* code;
    bool retryable;
  };
  // Reads on 5xx are retryable and writes never are, even a PATCH on 429, because execute passes
  // !read to service_error. A 302 without Location skips the handoff and falls to the generic
  // api_error.
  const Case cases[] = {
      {"GET", 503, "unavailable", true},   {"POST", 503, "unavailable", false},   {"GET", 500, "api_error", true},
      {"DELETE", 500, "api_error", false}, {"PATCH", 429, "rate_limited", false}, {"GET", 404, "not_found", false},
      {"POST", 409, "conflict", false},    {"GET", 302, "api_error", false},  // a redirect without a Location
  };
  for (const Case& c : cases) {
    TestClient t;
    // The surrounding whitespace is trimmed to "failed", and X-Request-ID becomes the error's
    // request id.
    Reply reply = Reply::text(c.status, " failed \n");
    reply.headers.set("X-Request-ID", "req-9");
    t.transport.on(c.method, t.url("/api/x"), reply);
    auto got = t.client.execute(Context::background(), request(c.method, "/api/x"));
    ASSERT_FALSE(got);
    const CommandError* e = find_command_error(got.error());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code, c.code) << c.method << " " << c.status;
    EXPECT_EQ(e->retryable, c.retryable) << c.method << " " << c.status;
    EXPECT_EQ(e->http_status, c.status);
    EXPECT_EQ(e->message, "failed");
    EXPECT_EQ(e->request_id, "req-9");
  }
}

// Any method other than GET counts as a write, PUT included, and a failed send is wrapped with its
// message as the cause; a read gets the plain transport error.
TEST(Execute, TransportFailureOfAWriteIsOutcomeUnknown) {
  TestClient t;
  t.transport.on("POST", t.url("/api/x"), Reply::transport_failure("connection reset by peer"));
  auto write = t.client.execute(Context::background(), request("POST", "/api/x", "{}"));
  ASSERT_FALSE(write);
  const CommandError* e = find_command_error(write.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->code, "outcome_unknown");
  EXPECT_EQ(e->message, "Transport failed; inspect the resource before repeating the write");
  EXPECT_FALSE(e->retryable);
  EXPECT_EQ(json::compact(*e->details), R"({"cause":"connection reset by peer"})");

  t.transport.on("GET", t.url("/api/x"), Reply::transport_failure("connection reset by peer"));
  auto read = t.client.execute(Context::background(), request("GET", "/api/x"));
  ASSERT_FALSE(read);
  EXPECT_EQ(find_command_error(read.error()), nullptr);
  EXPECT_EQ(read.error().message(), "connection reset by peer");

  // A deadline that passes while waiting names the deadline in the cause.
  ContextPtr ended = Context::with_timeout(Context::background(), std::chrono::nanoseconds(1));
  auto late = t.client.execute(ended, request("PUT", "/api/x", "{}"));
  ASSERT_FALSE(late);
  ASSERT_NE(find_command_error(late.error()), nullptr);
  EXPECT_EQ(json::compact(*find_command_error(late.error())->details), R"({"cause":"context deadline exceeded"})");
}

// A transport whose library cannot be loaded: whatever it would send fails.
class TransportWithoutItsLibrary final : public Transport {
 public:
  Result<ResponseHead> send(const ContextPtr&, const HttpRequest&, ResponseSink&) override {
    ++sent;
    return Error::plain("connection reset by peer");
  }
  Error ready() override { return Error::plain("cannot load libcurl.so.4"); }
  int sent = 0;
};

// execute calls ready() before building any request, so its error is returned as is. Nothing was
// sent, so even a POST is not outcome_unknown, and the send counter stays 0.
TEST(Execute, ATransportThatCannotSendFailsAsItselfBeforeAnyRequest) {
  for (const char* method : {"GET", "POST"}) {
    TestClient t;
    TransportWithoutItsLibrary unready;
    t.client.transport = &unready;
    auto got = t.client.execute(Context::background(), request(method, "/api/x", "{}"));
    ASSERT_FALSE(got) << method;
    EXPECT_EQ(find_command_error(got.error()), nullptr) << method << ": nothing left, so no outcome is unknown";
    EXPECT_EQ(got.error().message(), "cannot load libcurl.so.4") << method;
    EXPECT_EQ(unready.sent, 0) << method;
  }
}

// The body failure makes send fail after the head, and execute takes the same path as a failed
// connection: unknown outcome for the write, the plain error for the read.
TEST(Execute, AnAnswerCutWhileReadingIsOutcomeUnknownForWrites) {
  TestClient t;
  Reply reply = Reply::json(200, R"({"partial":)");
  reply.body_failure = Error::plain("unexpected EOF");
  t.transport.on("POST", t.url("/api/x"), reply);
  auto write = t.client.execute(Context::background(), request("POST", "/api/x", "{}"));
  ASSERT_FALSE(write);
  ASSERT_NE(find_command_error(write.error()), nullptr);
  EXPECT_EQ(find_command_error(write.error())->code, "outcome_unknown");
  EXPECT_EQ(json::compact(*find_command_error(write.error())->details), R"({"cause":"unexpected EOF"})");

  t.transport.on("GET", t.url("/api/x"), reply);
  auto read = t.client.execute(Context::background(), request("GET", "/api/x"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "unexpected EOF");
  EXPECT_EQ(find_command_error(read.error()), nullptr);
}

// On attempt 0, a GET answered 401 calls access_token with a forced refresh and loops once more
// with the new token, as the last Authorization shows. A write is never repeated, and a token
// taken from TARN_TOKEN cannot be refreshed, so both stop after one request.
TEST(Execute, ReadsRetryOnceAfter401WritesNever) {
  TestClient t;
  t.transport.on("GET", t.url("/api/x"), Reply::text(401, "expired"));
  const std::string fresh = testing::jwt_expiring_in(3600, "second");
  t.expect_refresh(fresh);
  t.transport.on("GET", t.url("/api/x"), Reply::json(200, "[1]"));
  auto read = t.client.execute(Context::background(), request("GET", "/api/x"));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->body, "[1]");
  EXPECT_EQ(t.transport.requests().back().headers.get("Authorization"), "Bearer " + fresh);

  TestClient w;
  w.transport.on("POST", w.url("/api/x"), Reply::text(401, "expired"));
  auto write = w.client.execute(Context::background(), request("POST", "/api/x", "{}"));
  ASSERT_FALSE(write);
  EXPECT_EQ(find_command_error(write.error())->code, "unauthenticated");
  EXPECT_EQ(w.transport.requests().size(), 1u);

  TestClient e;
  e.env.set("TARN_TOKEN", e.token);
  e.transport.on("GET", e.url("/api/x"), Reply::text(401, "expired"));
  auto env_token = e.client.execute(Context::background(), request("GET", "/api/x"));
  ASSERT_FALSE(env_token);
  EXPECT_EQ(find_command_error(env_token.error())->http_status, 401);
  EXPECT_EQ(e.transport.requests().size(), 1u);
}

TEST(Execute, RedirectsOfReadsBecomeHandoffs) {
  struct Case {
    const char* location;
    const char* url;  // empty: refused
  };
  // The target is resolved against the request URL first: "//cdn.example/a" takes https, and
  // "/api/elsewhere" takes the service host. Plain http, user info, other schemes and an
  // unparsable host are refused.
  const Case cases[] = {
      {"https://files.example/report.pdf?sig=1", "https://files.example/report.pdf?sig=1"},
      {"//cdn.example/a", "https://cdn.example/a"},
      {"http://files.example/report.pdf", ""},
      {"https://user:pw@files.example/x", ""},
      {"/api/elsewhere", "https://tarn.test/api/elsewhere"},
      {"ftp://files.example/x", ""},
      {"https://bad host/x", ""},
  };
  for (const Case& c : cases) {
    TestClient t;
    Reply reply = Reply::text(302, "");
    reply.headers.set("Location", c.location);
    t.transport.on("GET", t.url("/api/views/v1/export"), reply);
    auto got = t.client.execute(Context::background(), request("GET", "/api/views/v1/export"));
    if (c.url[0] == '\0') {
      ASSERT_FALSE(got) << c.location;
      EXPECT_EQ(got.error().message(), "untrusted redirect target") << c.location;
      continue;
    }
    ASSERT_TRUE(got) << c.location << ": " << got.error().message();
    EXPECT_EQ(got->body, std::string(R"({"handoff_required":true,"message":"Open this URL to access the resource; )"
                                     R"(Tarn credentials are never forwarded to it.","url":")") +
                             c.url + "\"}");
    // Even a redirect back into the API becomes a handoff document, so the token is sent only
    // once.
    EXPECT_EQ(t.transport.requests().size(), 1u) << "the redirect is never followed";
  }
  // A write's redirect is an ordinary failure.
  TestClient t;
  Reply reply = Reply::text(303, "see other");
  reply.headers.set("Location", "https://files.example/x");
  t.transport.on("POST", t.url("/api/x"), reply);
  auto write = t.client.execute(Context::background(), request("POST", "/api/x", "{}"));
  ASSERT_FALSE(write);
  EXPECT_EQ(find_command_error(write.error())->http_status, 303);
}

// 64 MiB plus one byte fills the sink's room of limit plus one, too_large holds, and reading
// stops.
TEST(Execute, AnswersOver64MiBAreRefused) {
  TestClient t;
  Reply reply = Reply::json(200, "");
  const std::string mib(1024 * 1024, ' ');
  for (int i = 0; i < 64; ++i) reply.chunks.push_back(mib);
  reply.chunks.push_back("x");
  t.transport.on("GET", t.url("/api/big"), reply);
  auto got = t.client.execute(Context::background(), request("GET", "/api/big"));
  ASSERT_FALSE(got);
  ASSERT_NE(find_command_error(got.error()), nullptr);
  EXPECT_EQ(find_command_error(got.error())->code, "response_too_large");
  EXPECT_EQ(got.error().message(), "Tarn response exceeded 64 MiB; reduce the date range or page size");

  // Exactly 64 MiB leaves too_large false and the whole body is returned.
  reply.chunks.pop_back();  // exactly 64 MiB passes
  t.transport.on("GET", t.url("/api/big"), reply);
  auto fits = t.client.execute(Context::background(), request("GET", "/api/big"));
  ASSERT_TRUE(fits) << fits.error().message();
  EXPECT_EQ(fits->body.size(), 64u * 1024 * 1024);
}

// A successful answer with a Content-Type lacking "json", and an output path, streams into a file
// created by OutputFile::create. The body stays empty, and the result carries the path and the
// digest returned when the file is finished.
TEST(Execute, DownloadsStreamToANewFile) {
  testing::TempDir dir;
  TestClient t;
  Reply csv = Reply::text(200, "");
  csv.chunks = {"a,b\n", "1,2\n"};
  csv.headers.set("Content-Type", "text/csv");
  t.transport.on("GET", t.url("/api/export"), csv);
  const std::string path = dir.file("report.csv");
  auto got = t.client.execute(Context::background(), request("GET", "/api/export"), path);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->body, "");
  ASSERT_TRUE(got->saved);
  EXPECT_EQ(got->saved->path, path);
  EXPECT_EQ(got->saved->sha256, "492d5ea496056f1a6a6592241032fab764c321596317930b4fa0e1e8bc3b7470");
  EXPECT_EQ(read(path), "a,b\n1,2\n");
  // What goes to a file is asked for uncompressed, so that its size is that
  // of what the service sends; answers held in memory have their own limit.
  EXPECT_FALSE(t.transport.requests().back().accept_compressed);
  t.transport.on("GET", t.url("/api/export"), Reply::json(200, "{}"));
  ASSERT_TRUE(t.client.execute(Context::background(), request("GET", "/api/export")));
  EXPECT_TRUE(t.transport.requests().back().accept_compressed);

  // The file exists now: refused, and left as it was.
  t.transport.on("GET", t.url("/api/export"), csv);
  // Creating the file fails because it exists; the sink stops, and its error is returned before
  // anything is written.
  auto again = t.client.execute(Context::background(), request("GET", "/api/export"), path);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "open " + path + ": file exists");
  EXPECT_EQ(read(path), "a,b\n1,2\n");

  // Cut in the middle: no partial file is left.
  Reply cut = csv;
  cut.body_failure = Error::plain("connection reset by peer");
  t.transport.on("GET", t.url("/api/export"), cut);
  const std::string partial = dir.file("partial.csv");
  // The cut fails the send, and execute discards the partly written file before returning the
  // error.
  auto failed = t.client.execute(Context::background(), request("GET", "/api/export"), partial);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(exists(partial));

  // JSON answers, unsuccessful ones and answers without a type stay in memory.
  Reply json = Reply::json(200, "{}");
  t.transport.on("GET", t.url("/api/export"), json);
  Reply untyped = Reply::text(200, "raw");
  t.transport.on("GET", t.url("/api/export"), untyped);
  Reply missing = Reply::text(404, "gone");
  missing.headers.set("Content-Type", "text/plain");
  t.transport.on("GET", t.url("/api/export"), missing);
  const std::string other = dir.file("other");
  // The three calls get the three queued replies in turn. The JSON type, the missing type and the
  // 404 all keep the body in memory, so the path "other" is never created.
  EXPECT_EQ(t.client.execute(Context::background(), request("GET", "/api/export"), other)->body, "{}");
  EXPECT_EQ(t.client.execute(Context::background(), request("GET", "/api/export"), other)->body, "raw");
  EXPECT_EQ(find_command_error(t.client.execute(Context::background(), request("GET", "/api/export"), other).error())->code,
            "not_found");
  EXPECT_FALSE(exists(other));
}

}  // namespace
}  // namespace tarn::client
