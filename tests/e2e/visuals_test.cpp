// `tarn visuals` with the real binary against tarn-mock's renderer: the page
// list, inspection, PNG exports with their receipts, and the failures that
// leave no file behind.
#include <gtest/gtest.h>

#include <date/date.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/raster/test_png_decoder.h"
#include "json/encode.h"
#include "json/parse.h"
#include "support/error_envelope.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"

namespace tarn::e2e {
namespace {

using json::Value;

// Reads the whole file as bytes. A missing file gives an empty string, which decode_png then
// rejects, so an absent export fails at its ASSERT_TRUE.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Floors the current instant to a UTC day and formats it as YYYY-MM-DD. For example, offsets -89
// and 0 bound a 90-day range that counts both ends.
std::string utc_day(int offset) {
  auto today = date::floor<date::days>(std::chrono::system_clock::now());
  return date::format("%F", today + date::days{offset});
}

// sha256sum prints the 64 hex digits of the digest before the file name, so the first 64
// characters are the digest alone.
std::string sha256_of(const std::string& path) {
  ProcessResult r = run_process({"/usr/bin/sha256sum", path}, {});
  return r.out.substr(0, 64);
}

// The query parameters of a request, in the order sent.
std::vector<std::pair<std::string, std::string>> params(const Value& request) {
  // Splits the raw query on & and then on the first =. "a=1&b" gives {a,1},{b,""}. Values keep
  // their percent-encoding, and because the loop runs while start <= size, an empty query still
  // yields one empty pair.
  std::vector<std::pair<std::string, std::string>> out;
  std::string query(request.find("query")->as_string());
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    std::size_t eq = pair.find('=');
    out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

// Returns "<absent>" so a missing parameter can be told apart from one sent with an empty value,
// such as account.
std::string param(const Value& request, const std::string& name) {
  for (const auto& [k, v] : params(request)) {
    if (k == name) return v;
  }
  return "<absent>";
}

class VisualsE2E : public ::testing::Test {
 protected:
  MockServer mock;
  TarnEnv tarn{mock.url()};

  void SetUp() override {
    ASSERT_TRUE(mock.running());
    tarn.store_session(mock.url(), mock.new_session());
    ASSERT_EQ(tarn.run({"projects", "use", "my-game"}).exit_code, 0);
    // Clears what the mock recorded while the project was being selected, so later counts of
    // render requests see only the test's own calls.
    mock.reset();
  }

  // Records a failure unless exactly one render request was sent. It returns an empty Value when
  // none was sent, and the last request when there were several.
  Value render_request() {
    auto sent = mock.requests_to("GET", "/api/visuals/render");
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? Value() : sent.back();
  }
};

TEST_F(VisualsE2E, ListAndInspect) {
  ProcessResult list = tarn.run({"visuals"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  auto doc = json::parse(list.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("pages")->as_array().size(), 10u);
  // Extra words after list must not change the output.
  EXPECT_EQ(tarn.run({"visuals", "list", "whatever"}).out, list.out);

  ProcessResult inspect = tarn.run({"visuals", "inspect", "overview", "--theme", "light", "--control", "metric=tracked",
                                    "--control", "click", "--filter", "source=youtube"});
  ASSERT_EQ(inspect.exit_code, 0) << inspect.err;
  auto page = json::parse(inspect.out);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->find("targets")->as_array()[1].find("id")->as_string(), "card:wishlists");
  Value sent = render_request();
  // The expected parameters are in alphabetical order, and the two control values keep the order
  // they were given. An = inside a value arrives as %3D, and the range defaults to 90 days ending
  // today.
  EXPECT_EQ(params(sent),
            (std::vector<std::pair<std::string, std::string>>{
                {"account", ""}, {"ad", ""}, {"control", "metric%3Dtracked"}, {"control", "click"}, {"country", ""},
                {"filter", "source%3Dyoutube"}, {"from", utc_day(-89)}, {"granularity", "day"}, {"inspect", "1"},
                {"page", "overview"}, {"product", "my-game"}, {"publication", ""}, {"scale", "1"}, {"scope", "project"},
                {"table_limit", "100"}, {"table_offset", "0"}, {"target", "page"}, {"theme", "light"},
                {"to", utc_day(0)}, {"view", ""}, {"width", "1440"}}));
}

TEST_F(VisualsE2E, ExportWritesThePngAndItsReceipt) {
  std::filesystem::create_directories(tarn.path("shots"));
  std::string path = tarn.path("shots/ad.png");
  // A relative path with a detour, run from the temporary directory.
  std::string relative = "./" + std::filesystem::relative(path).string();
  ProcessResult r = tarn.run({"visuals", "export", "reddit.ad", "--ad", "123", "--target", "card:daily",
                              "--table-offset", "50", "--output", relative});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Value sent = render_request();
  EXPECT_EQ(param(sent, "width"), "480");
  // This page defaults to width 480 and to a range of one day, today.
  EXPECT_EQ(param(sent, "from"), utc_day(0)) << "one day for an ad";
  EXPECT_EQ(param(sent, "to"), utc_day(0));
  EXPECT_EQ(param(sent, "ad"), "123");
  // An export sends no inspect parameter at all, not even an empty one.
  EXPECT_EQ(param(sent, "inspect"), "<absent>");

  auto png = charts::decode_png(read_all(path));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 480);
  EXPECT_EQ(png->height, 240);

  auto receipt = json::parse(r.out);
  ASSERT_TRUE(receipt) << r.out;
  // weakly_canonical removes the "./" detour and makes the path absolute, which is the form the
  // receipt must report.
  std::string abs = std::filesystem::weakly_canonical(path).string();
  const Value& artifact = *receipt->find("artifact");
  EXPECT_EQ(artifact.find("path")->as_string(), abs);
  EXPECT_EQ(artifact.find("markdown")->as_string(), "![Tarn visualization](" + abs + ")");
  EXPECT_EQ(artifact.find("mime_type")->as_string(), "image/png");
  EXPECT_EQ(artifact.find("sha256")->as_string(), sha256_of(path));
  EXPECT_EQ(receipt->find("contract")->as_string(), "tarn.visuals.v1");
  EXPECT_EQ(receipt->find("page")->as_string(), "reddit.ad");
  EXPECT_EQ(receipt->find("target")->as_string(), "card:daily");
  EXPECT_EQ(receipt->find("project")->as_string(), "my-game");
  EXPECT_EQ(receipt->find("host")->as_string(), mock.url());
  // The receipt's invocation id must equal the X-Tarn-Invocation-Id header sent with the render
  // request.
  EXPECT_EQ(receipt->find("invocation_id")->as_string(), std::string(
      (*sent.find("headers")->find("X-Tarn-Invocation-Id")).as_string()));
  EXPECT_EQ(json::encode(*receipt->find("range")), "{\"from\":\"" + utc_day(0) + "\",\"to\":\"" + utc_day(0) + "\"}");
  const Value& metadata = *receipt->find("metadata");
  EXPECT_EQ(metadata.find("publishing")->find("status")->as_string(), "not_applicable");
  // With offset 50 and 7 rows returned out of 57, 50 + 7 reaches the total, so has_more is false.
  EXPECT_EQ(json::encode(*metadata.find("tables")),
            R"([{"has_more":false,"id":"card:daily","limit":100,"offset":50,"returned":7,"total_rows":57}])");
}

TEST_F(VisualsE2E, DefaultsOfAPageAndMetadataThatIsMissingOrBroken) {
  struct Case {
    std::string knob;  // visual_metadata
    bool metadata;
  };
  // The first case uses the mock's default metadata. "omit" and "invalid" must both still export
  // the image while the receipt's metadata is null.
  for (const Case& c : std::vector<Case>{{"", true}, {"omit", false}, {"invalid", false}}) {
    mock.reset();
    if (!c.knob.empty()) mock.settings(json::Object{{"visual_metadata", c.knob}});
    // The knob is part of the file name, so each case writes a new file instead of hitting the
    // file-exists error; the default case writes "wishlists-.png".
    std::string path = tarn.path("wishlists-" + c.knob + ".png");
    ProcessResult r = tarn.run({"visuals", "export", "wishlists", "--output", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Value sent = render_request();
    EXPECT_EQ(param(sent, "width"), "1440");
    EXPECT_EQ(param(sent, "from"), utc_day(-89)) << "90 days";
    auto receipt = json::parse(r.out);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->find("metadata")->is_object(), c.metadata) << c.knob;
    EXPECT_EQ(receipt->find("metadata")->is_null(), !c.metadata) << c.knob;
    auto png = charts::decode_png(read_all(path));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1440);
  }
}

TEST_F(VisualsE2E, FailuresLeaveNoImage) {
  std::string existing = tarn.path("existing.png");
  { std::ofstream(existing) << "keep me"; }
  struct Case {
    std::vector<std::string> words;
    json::Value script;  // a scripted answer of the renderer, or null
    int exit_code;
    std::string message;
    bool sent;
  };
  std::string fresh = tarn.path("fresh.png");
  // The first two cases fail while the arguments are parsed, before any request is sent. The
  // others reach the renderer exactly once, including the case that refuses to overwrite the
  // existing file.
  const std::vector<Case> cases = {
      {{"visuals", "inspect", "overview", "--theme", "light", "extra"}, nullptr, 1, "unexpected arguments", false},
      {{"visuals", "export", "overview"}, nullptr, 1, "--output required", false},
      {{"visuals", "export", "nowhere", "--output", fresh}, nullptr, 5,
       "unknown visual page \"nowhere\"; run tarn visuals list", true},
      {{"visuals", "export", "overview", "--width", "4000", "--output", fresh}, nullptr, 2,
       "width must be between 480 and 1920", true},
      {{"visuals", "export", "overview", "--output", fresh},
       json::Object{{"path", "/api/visuals/render"},
                    {"status", 429},
                    {"headers", json::Object{{"Retry-After", "20"}}},
                    {"body", json::Object{{"error", json::Object{{"code", "rate_limited"}, {"message", "Too many renders"}}}}}},
       7, "Too many renders", true},
      {{"visuals", "export", "overview", "--output", fresh},
       json::Object{{"path", "/api/visuals/render"}, {"status", 200}, {"body", json::Object{{"queued", true}}}}, 1,
       "Tarn answered the visual export without an image; no file was written", true},
      {{"visuals", "export", "overview", "--output", existing}, nullptr, 1, "", true},
  };
  for (const Case& c : cases) {
    mock.reset();
    if (!c.script.is_null()) mock.script(c.script);
    ProcessResult r = tarn.run(c.words);
    EXPECT_EQ(r.exit_code, c.exit_code) << ::testing::PrintToString(c.words) << r.err;
    // An empty message marks the existing-file case, which is matched on the substring "file
    // exists" instead of the whole message.
    if (c.message.empty()) {
      EXPECT_NE(error_message(r).find("file exists"), std::string::npos) << error_message(r);
    } else {
      EXPECT_EQ(error_message(r), c.message);
    }
    // Only the 429 case exits with 7, and its error must be marked retryable with code
    // rate_limited.
    if (c.exit_code == 7) {
      Value e = error_of(r);
      EXPECT_EQ(e.find("code")->as_string(), "rate_limited");
      EXPECT_TRUE(e.find("retryable")->as_bool()) << "the agent may retry after Retry-After";
    }
    EXPECT_EQ(r.out, "");
    // One render request at most, even after a 429 with Retry-After, so the CLI does not retry on
    // its own.
    EXPECT_EQ(mock.requests_to("GET", "/api/visuals/render").size(), c.sent ? 1u : 0u) << "never retried";
    // fresh is checked after every case, including those that never named it as the output.
    EXPECT_FALSE(std::filesystem::exists(fresh)) << ::testing::PrintToString(c.words);
  }
  EXPECT_EQ(read_all(existing), "keep me");
}

}  // namespace
}  // namespace tarn::e2e
