// The HTTP transport against a real server (tarn-mock): limits, streamed
// bodies in both directions, and what goes over the wire.
#include "client/curl_transport.h"

#include <gtest/gtest.h>

#include <map>

#include "json/parse.h"
#include "util/environment.h"
#include "support/mock_server.h"
#include "support/refusing_port.h"

namespace tarn::e2e {
namespace {

using json::Object;
using namespace std::chrono_literals;

// Each test gets its own mock server and a transport built with default options; SetUp stops the
// test at once if the mock did not start.
class TransportE2E : public ::testing::Test {
 protected:
  MockServer mock;
  client::CurlTransport transport;
  void SetUp() override { ASSERT_TRUE(mock.running()); }

  // Builds a request for a path on the mock with every other field at its HttpRequest default;
  // tests then set the method, timeout, body source or compression flag themselves.
  client::HttpRequest get(const std::string& path) {
    client::HttpRequest request;
    request.url = mock.url() + path;
    return request;
  }
};

TEST_F(TransportE2E, LimitsEndTheExchange) {
  struct Case {
    const char* name;
    Duration timeout;
    std::chrono::milliseconds context_deadline;
    const char* message;
    ErrorKind kind;
  };
  // The same slow route, 3 s before its answer, is cut at 300 ms in three ways: the request's own
  // time limit, a context deadline with no limit set, and a context deadline shorter than a 30 s
  // limit. The message names whichever limit fired, while the error kind is DeadlineExceeded in
  // each case.
  const Case cases[] = {
      {"own limit", 300ms, 0ms, ": request exceeded its time limit of 300ms", ErrorKind::DeadlineExceeded},
      {"context deadline", 0ms, 300ms, ": context deadline exceeded", ErrorKind::DeadlineExceeded},
      {"context deadline inside a longer limit", 30s, 300ms, ": context deadline exceeded", ErrorKind::DeadlineExceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mock.script(Object::record({{"path", "/api/slow"}, {"delay_ms", 3000}, {"body", "{}"}}));
    client::HttpRequest request = get("/api/slow");
    request.timeout = c.timeout;
    // A zero context_deadline means no deadline at all, so the plain background context is used.
    ContextPtr ctx = c.context_deadline.count() > 0 ? Context::with_timeout(Context::background(), c.context_deadline)
                                                    : Context::background();
    // The fourth argument caps the response body; StreamsARequestBodyAndStopsReadingWhenAsked
    // shows a cap of 10 keeping only the first 10 bytes.
    auto response = client::fetch(transport, ctx, request, 1024);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().message(), "Get \"" + request.url + "\"" + c.message);
    EXPECT_TRUE(response.error().is(c.kind));
  }
}

TEST_F(TransportE2E, StreamsARequestBodyAndStopsReadingWhenAsked) {
  mock.script(Object::record({{"method", "PUT"}, {"path", "/api/upload"}, {"body", std::string(100000, 'x')}}));
  std::string payload = "part-one;part-two";
  std::size_t sent = 0;
  client::HttpRequest request = get("/api/upload");
  request.method = "PUT";
  request.headers.set("Content-Type", "text/plain");
  // The body is pulled through this callback: it fills the buffer and returns the count, and
  // returning 0 once sent reaches the payload size ends the upload. The 17-byte payload leaves in
  // pieces of 5, 5, 5 and 2.
  request.body_source = [&](char* buffer, std::size_t size) -> Result<std::size_t> {
    // Hand out the payload in small pieces.
    std::size_t n = std::min<std::size_t>({size, payload.size() - sent, 5});
    payload.copy(buffer, n, sent);
    sent += n;
    return n;
  };
  // A cap of 10 keeps the first 10 of the 100000 bytes the mock answers with and sets truncated,
  // yet the status is still 200 and the upload still arrived whole.
  auto response = client::fetch(transport, Context::background(), request, 10);
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, "xxxxxxxxxx");
  EXPECT_TRUE(response->truncated);
  auto seen = mock.requests_to("PUT", "/api/upload");
  ASSERT_EQ(seen.size(), 1u);
  // The mock records the body it received, which must be the payload rejoined from its pieces.
  EXPECT_EQ(seen[0].find("body")->as_string(), payload);
}

TEST_F(TransportE2E, BodySourceFailureFailsTheExchange) {
  client::HttpRequest request = get("/api/upload");
  request.method = "POST";
  // A failing body source ends the exchange with its own message after the "Post \"url\": "
  // prefix, without a response.
  request.body_source = [](char*, std::size_t) -> Result<std::size_t> { return Error::plain("read upload.png: gone"); };
  auto response = client::fetch(transport, Context::background(), request, 10);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "Post \"" + request.url + "\": read upload.png: gone");
}

// A bodyless POST must carry Content-Length 0 and none of the Accept, Content-Type or Expect
// headers, since the request asked for none of them.
TEST_F(TransportE2E, SendsOnlyTheHeadersAskedFor) {
  client::HttpRequest request = get("/api/cli/config");
  request.method = "POST";
  ASSERT_TRUE(client::fetch(transport, Context::background(), request, 1024));
  auto seen = mock.requests_to("POST", "/api/cli/config");
  ASSERT_EQ(seen.size(), 1u);
  const json::Value& headers = *seen[0].find("headers");
  EXPECT_EQ(headers.find("Accept"), nullptr);
  EXPECT_EQ(headers.find("Content-Type"), nullptr);
  EXPECT_EQ(headers.find("Expect"), nullptr);
  EXPECT_EQ(headers.find("Content-Length")->as_string(), "0");
}

TEST_F(TransportE2E, ResponseHeadAndReasonPhrase) {
  mock.script(Object::record({{"path", "/api/teapot"},
                              {"status", 418},
                              {"headers", Object{{"X-Request-ID", "req-9"}}},
                              {"body", "short and stout"}}));
  auto response = client::fetch(transport, Context::background(), get("/api/teapot"), 1024);
  ASSERT_TRUE(response);
  // status_line joins the code with its reason phrase, including a code outside the common set
  // such as 418.
  EXPECT_EQ(response->head.status_line(), "418 I'm a teapot");
  // The lookup uses a lower-case name for a header sent as X-Request-ID, so header names are
  // matched regardless of case.
  EXPECT_EQ(response->head.headers.get("x-request-id"), "req-9");
  EXPECT_EQ(response->body, "short and stout");
}

TEST_F(TransportE2E, AnAnswerForAFileComesAsSentNeverExpanded) {
  // A service that gzips whether asked or not: 4 MiB of zeros in a few KiB.
  const std::string expanded(4 * 1024 * 1024, '0');
  // Scripts the same gzip-encoded answer; it is called again before the second fetch so each fetch
  // meets the same answer.
  auto gzipped = [&] {
    mock.script(Object::record({{"path", "/api/export"},
                                {"content_type", "application/octet-stream"},
                                {"gzip", true},
                                {"body", expanded}}));
  };
  gzipped();
  client::HttpRequest request = get("/api/export");
  // With accept_compressed off, the request asks for identity encoding, and a body that comes
  // gzipped anyway is kept as sent.
  request.accept_compressed = false;
  // The cap is one byte above the expanded size, so an expanded body would fit untruncated; the
  // under-64 KiB size and the gzip magic bytes 1f 8b at the start show that no expansion happened.
  auto raw = client::fetch(transport, Context::background(), request, expanded.size() + 1);
  ASSERT_TRUE(raw) << raw.error().message();
  EXPECT_LT(raw->body.size(), 64u * 1024);
  EXPECT_EQ(raw->body.substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(raw->head.headers.get("Content-Encoding"), "gzip");

  // Other answers may come compressed and are expanded on arrival.
  gzipped();
  // With the default request, the same gzipped answer arrives expanded to all 4 MiB of zeros.
  auto expanded_answer = client::fetch(transport, Context::background(), get("/api/export"), expanded.size() + 1);
  ASSERT_TRUE(expanded_answer) << expanded_answer.error().message();
  EXPECT_EQ(expanded_answer->body, expanded);

  auto seen = mock.requests_to("GET", "/api/export");
  ASSERT_EQ(seen.size(), 2u);
  // The two recorded requests, in order: the first refused compression, the second offered gzip.
  EXPECT_EQ(seen[0].find("headers")->find("Accept-Encoding")->as_string(), "identity");
  EXPECT_EQ(seen[1].find("headers")->find("Accept-Encoding")->as_string(), "gzip");
}

// The run's usual client, for an environment of `vars`.
client::CurlTransport transport_with(std::map<std::string, std::string, std::less<>> vars) {
  // Builds the transport from a given set of variables instead of the process environment, so each
  // test controls the proxy settings it sees.
  return client::CurlTransport(client::curl_options_from_environment(MapEnvironment(std::move(vars))));
}

TEST_F(TransportE2E, GoesThroughTheProxyTheEnvironmentNames) {
  // The mock stands in for the proxy: a plain-HTTP request reaches it with
  // the whole URL as its target.
  mock.script(Object::record({{"path", "http://tarn.test/api/x"}, {"body", "{\"via\":\"proxy\"}"}}));
  client::HttpRequest request;
  request.url = "http://tarn.test/api/x";
  client::CurlTransport proxied = transport_with({{"HTTP_PROXY", mock.url()}});
  auto answer = client::fetch(proxied, Context::background(), request, 1024);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body, "{\"via\":\"proxy\"}");
  EXPECT_EQ(mock.requests_to("GET", "http://tarn.test/api/x").size(), 1u);

  // Loopback is reached directly, whatever the variables say.
  RefusingPort dead;
  // Every common proxy variable, in both cases, points at a port that refuses connections; the
  // request to the mock on loopback still succeeds, so it never went to the proxy.
  client::CurlTransport direct = transport_with(
      {{"HTTP_PROXY", dead.url()}, {"http_proxy", dead.url()}, {"ALL_PROXY", dead.url()}, {"all_proxy", dead.url()}});
  auto local = client::fetch(direct, Context::background(), get("/api/cli/config"), 1024);
  ASSERT_TRUE(local) << local.error().message();
  EXPECT_EQ(local->head.status, 200);
}

TEST_F(TransportE2E, AnUnreachableProxyIsNamed) {
  RefusingPort dead;
  client::HttpRequest request;
  request.url = "https://api.tarn.example/api/x";
  client::CurlTransport proxied = transport_with({{"HTTPS_PROXY", dead.url()}});
  auto response = client::fetch(proxied, Context::background(), request, 1024);
  ASSERT_FALSE(response);
  // A refused proxy connection is reported with the proxy's URL, so the user can see which setting
  // failed.
  EXPECT_EQ(response.error().message(),
            "Get \"https://api.tarn.example/api/x\": proxy " + dead.url() + " cannot be reached: connection refused");

  // Credentials in the proxy's URL stay out of the message.
  const std::string with_credentials = "http://user:secret@" + dead.url().substr(7);
  client::CurlTransport signed_in = transport_with({{"HTTPS_PROXY", with_credentials}});
  auto refused = client::fetch(signed_in, Context::background(), request, 1024);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Get \"https://api.tarn.example/api/x\": proxy " + dead.url() + " cannot be reached: connection refused");
}

TEST_F(TransportE2E, RefusesOtherSchemes) {
  client::HttpRequest request;
  request.url = "file:///etc/passwd";
  auto response = client::fetch(transport, Context::background(), request, 1024);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message().rfind("Get \"file:///etc/passwd\": ", 0), 0u);
}

}  // namespace
}  // namespace tarn::e2e
