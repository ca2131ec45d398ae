/*
 * Table-driven tests for the HTTP guard (loopback Host and Origin, secret comparison, the order of
 * refusals) and for reading a request head (parsing and scanning received bytes). Each table is
 * run in a loop that streams the failing input into the expectation, so a failure names its case.
 * The refusal cases build an HttpRequest by hand, setting header names already in lower case as
 * the parser would, and check only the status that refuse returns.
 */
#include "mcp/http_guard.h"

#include <gtest/gtest.h>

namespace tarn::mcp {
namespace {

// Serves both as the server's secret passed to refuse and as the value clients send, in a Bearer
// header or after "/mcp/".
constexpr std::string_view kSecret = "0123456789abcdef";

TEST(LoopbackHost, AcceptsOnlyNamesOfThisMachine) {
  struct HostCase {
    std::string_view host;
    bool loopback;
  };
  const HostCase cases[] = {
      {"localhost", true},          {"LOCALHOST:8080", true},      {"127.0.0.1", true},
      {"127.0.0.1:3000", true},     {"127.9.8.7", true},           {"[::1]", true},
      {"[::1]:3000", true},         {"evil.example.com", false},   {"evil.example.com:3000", false},
      {"localhost.evil.com", false}, {"127.0.0.1.nip.io", false},  {"10.0.0.1", false},
      {"0.0.0.0", false},           {"[::ffff:127.0.0.1]", false}, {"[::1]x", false},
      {"localhost:", false},        {"localhost:80a", false},      {"", false},
      {"::1", false},
  };
  for (const HostCase& c : cases) EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
}

TEST(LoopbackOrigin, NeedsAScheme) {
  EXPECT_TRUE(is_loopback_origin("http://localhost:6274"));
  EXPECT_TRUE(is_loopback_origin("https://127.0.0.1"));
  EXPECT_TRUE(is_loopback_origin("http://[::1]:1"));
  EXPECT_FALSE(is_loopback_origin("http://evil.example.com"));
  // An opaque origin ("null"), a bare host without scheme, a scheme other than http or https, and
  // anything after the host are all refused.
  EXPECT_FALSE(is_loopback_origin("null"));
  EXPECT_FALSE(is_loopback_origin("localhost"));
  EXPECT_FALSE(is_loopback_origin("file://localhost"));
  EXPECT_FALSE(is_loopback_origin("http://localhost/path"));
}

TEST(SameSecret, MatchesOnlyTheWholeSecret) {
  EXPECT_TRUE(same_secret(kSecret, kSecret));
  EXPECT_FALSE(same_secret("0123456789abcdeF", kSecret));
  EXPECT_FALSE(same_secret("0123456789abcde", kSecret));
  EXPECT_FALSE(same_secret("0123456789abcdef0", kSecret));
  EXPECT_FALSE(same_secret("", kSecret));
  EXPECT_FALSE(same_secret("", ""));  // no secret lets nobody in
}

// Several cases fail more than one check, so they prove the order: "rebound host" carries the
// right secret in its path yet gets 403, and "other path" carries a valid Bearer yet gets 404
// rather than passing.
TEST(HttpRefusal, ChecksHostOriginPathAndSecretInThatOrder) {
  struct RefusalCase {
    const char* what;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;  // 0: admitted
  };
  // The scheme word is matched without regard to case ("bearer" is admitted), while "Basic" with
  // the same secret is 401.
  const std::string bearer = "Bearer " + std::string(kSecret);
  const RefusalCase cases[] = {
      {"header secret", "/mcp", {{"host", "127.0.0.1:5000"}, {"authorization", bearer}}, 0},
      {"scheme in any case", "/mcp", {{"host", "localhost"}, {"authorization", "bearer " + std::string(kSecret)}}, 0},
      {"secret in the address", "/mcp/" + std::string(kSecret), {{"host", "localhost:5000"}}, 0},
      {"address secret with a query", "/mcp/" + std::string(kSecret) + "?x=1", {{"host", "localhost"}}, 0},
      {"loopback origin", "/mcp", {{"host", "localhost"}, {"origin", "http://localhost:6274"}, {"authorization", bearer}}, 0},
      {"rebound host", "/mcp/" + std::string(kSecret), {{"host", "evil.example.com"}}, 403},
      {"no host", "/mcp", {{"authorization", bearer}}, 403},
      {"foreign origin", "/mcp/" + std::string(kSecret), {{"host", "localhost"}, {"origin", "http://evil.example.com"}}, 403},
      {"opaque origin", "/mcp", {{"host", "localhost"}, {"origin", "null"}, {"authorization", bearer}}, 403},
      {"other path", "/other", {{"host", "localhost"}, {"authorization", bearer}}, 404},
      {"prefix of the path", "/mcpx", {{"host", "localhost"}, {"authorization", bearer}}, 404},
      {"no secret", "/mcp", {{"host", "localhost"}}, 401},
      {"wrong secret", "/mcp", {{"host", "localhost"}, {"authorization", "Bearer nope"}}, 401},
      {"other scheme", "/mcp", {{"host", "localhost"}, {"authorization", "Basic " + std::string(kSecret)}}, 401},
      {"wrong address secret", "/mcp/nope", {{"host", "localhost"}}, 401},
      {"secret below the address", "/mcp/" + std::string(kSecret) + "/x", {{"host", "localhost"}}, 401},
  };
  for (const RefusalCase& c : cases) {
    HttpRequest request;
    request.method = "POST";
    request.target = c.target;
    request.headers = c.headers;
    auto refusal = refuse(request, kSecret);
    // No refusal counts as 0, the status the admitted cases expect.
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.what;
  }
}

TEST(HttpRequestHead, ReadsTheRequestLineAndHeaders) {
  // The text stops before the blank line, as scan_head passes it; "X-Empty:" yields an empty value
  // and the spaces around "application/json" are trimmed.
  auto request = parse_request_head("POST /mcp?a=b HTTP/1.1\r\nHost: localhost\r\nContent-Type:  application/json \r\n"
                                    "X-Empty:");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->target, "/mcp?a=b");
  EXPECT_EQ(request->path(), "/mcp");
  ASSERT_NE(request->header("content-type"), nullptr);
  EXPECT_EQ(*request->header("content-type"), "application/json");
  EXPECT_EQ(*request->header("x-empty"), "");
  EXPECT_EQ(request->header("Host"), nullptr);  // names are looked up in lower case

  // "PO ST /mcp HTTP/1.1" splits at its first two spaces into method "PO" and target "ST", which
  // fails for lacking a leading '/'; the indented header line fails because its name " folded" is
  // not a token.
  for (std::string_view bad : {"POST /mcp", "POST mcp HTTP/1.1", "POST /mcp HTTP/2", "PO ST /mcp HTTP/1.1",
                               "POST /mcp HTTP/1.1\r\nNo colon", "POST /mcp HTTP/1.1\r\n folded: x",
                               "POST /mcp HTTP/1.1\r\nBad Name: x"}) {
    EXPECT_FALSE(parse_request_head(bad)) << bad;
  }
}

// A head is judged as soon as it is whole, whatever of the body follows,
// so a request can be refused before its body is read.
TEST(HttpRequestHead, IsJudgedAloneAsSoonAsItArrives) {
  struct ScanCase {
    std::string received;
    bool complete;
    ReadProblem problem;
    std::size_t body_bytes;
  };
  // Has no blank line yet; each case appends its own headers and the terminating CRLF.
  const std::string head = "POST /mcp HTTP/1.1\r\nHost: localhost\r\n";
  // The body limit given below is 16 * 1024 * 1024 = 16777216, so that length passes and one more
  // is TooLarge; a partly arrived body still counts as a complete head; garbage is judged
  // Malformed only once its blank line arrives.
  const ScanCase cases[] = {
      {"POST /mcp HTTP/1.1\r\nHost: loc", false, ReadProblem::None, 0},
      {head + "Content-Length: 16777216\r\n\r\n", true, ReadProblem::None, 16777216},
      {head + "Content-Length: 5\r\n\r\n{\"a\"", true, ReadProblem::None, 5},
      {head + "Content-Length: 16777217\r\n\r\n", true, ReadProblem::TooLarge, 16777217},
      {head + "Content-Length: 5x\r\n\r\n", true, ReadProblem::Malformed, 0},
      {head + "Transfer-Encoding: chunked\r\n\r\n", true, ReadProblem::Chunked, 0},
      {"GARBAGE\r\n\r\n", false, ReadProblem::Malformed, 0},
      {head + "X: " + std::string(kMaxHeadBytes, 'x'), false, ReadProblem::TooLarge, 0},
      {head + "X: " + std::string(kMaxHeadBytes, 'x') + "\r\n\r\n", false, ReadProblem::TooLarge, 0},
  };
  for (const ScanCase& c : cases) {
    // The same limit the cases' Content-Length values are measured against.
    HeadScan scan = scan_head(c.received, 16 * 1024 * 1024);
    // Some inputs exceed 64 KiB, so only their start is printed.
    const std::string shown = c.received.substr(0, 60);
    EXPECT_EQ(scan.complete, c.complete) << shown;
    EXPECT_EQ(scan.problem, c.problem) << shown;
    // For "5x", from_chars has already stored 5 before the stray 'x' makes it Malformed, so
    // body_bytes is compared only when there was no problem.
    if (c.problem == ReadProblem::None) {
      EXPECT_EQ(scan.body_bytes, c.body_bytes) << shown;
    }
    // Complete also covers heads refused for Chunked or an overlong or bad Content-Length: their
    // request was still parsed.
    if (scan.complete) {
      EXPECT_EQ(*scan.request.header("host"), "localhost") << shown;
    }
  }
}

}  // namespace
}  // namespace tarn::mcp
