#include "commands/visuals/visuals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/command_error.h"
#include "json/encode.h"
#include "json/parse.h"
#include "testing/command_fixture.h"
#include "testing/fake_transport.h"
#include "util/base64.h"
#include "testing/group_runner.h"

namespace tarn::commands {
namespace {

using testing::run_visuals;

using json::Value;
using testing::FakeTransport;

constexpr const char* kHost = testing::kTestHost;

struct VisualsFixture : testing::CommandFixture {
  // 2024-05-20T12:00:00Z
  FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(1716206400))};

  VisualsFixture() {
    app_clock.use(clock);
    client.invocation_id = "00000000-0000-4000-8000-000000000001";
  }
  Error run(const std::vector<std::string>& words) { return run_visuals(app, Context::background(), words); }
  // The query of the only request, decoded into pairs.
  std::string request_url() const { return transport.requests().empty() ? "" : transport.requests().back().url; }
};

FakeTransport::Reply png_reply(const std::string& metadata_header = "") {
  FakeTransport::Reply r;
  r.status = 200;
  r.body = std::string("\x89PNG\r\n\x1a\n", 8) + "image-bytes";
  r.headers.set("Content-Type", "image/png");
  if (!metadata_header.empty()) r.headers.set("X-Tarn-Visual-Metadata", metadata_header);
  return r;
}

TEST(VisualsOptions, DefaultsFollowThePage) {
  struct Case {
    std::string page;
    long long days;
    long long width;
  };
  for (const Case& c : std::vector<Case>{{"reddit.ad", 1, 480},
                                         {"publishing.post", 1, 720},
                                         {"publishing.calendar", 1, 1440},
                                         {"wishlists", 90, 1440},
                                         {"reddit.ads", 90, 1440}}) {
    StringWriter err;
    auto o = parse_visual_options({"inspect", c.page}, err);
    ASSERT_TRUE(o) << o.error().message();
    EXPECT_EQ(o->range.days, c.days) << c.page;
    EXPECT_EQ(o->width, c.width) << c.page;
    EXPECT_EQ(o->target, "page");
    EXPECT_EQ(o->theme, "dark");
    EXPECT_EQ(o->scope, "project");
    EXPECT_EQ(o->table_limit, 100);
  }
}

TEST(VisualsOptions, FailuresBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"inspect"}, kVisualsUsage},
      {{"render", "overview"}, kVisualsUsage},
      // Options stop at the first word that is not one.
      {{"inspect", "overview", "--theme", "light", "extra"}, "unexpected arguments"},
      {{"export", "overview", "--project", "p", "extra", "--output", "x.png"}, "unexpected arguments"},
      {{"export", "overview", "--project", "p"}, "--output required"},
      {{"inspect", "overview", "--width", "wide"}, "invalid value \"wide\" for flag -width: parse error"},
      {{"inspect", "overview"}, "project is required; pass --project or run `tarn projects use <slug>`"},
      {{"inspect", "overview", "--project", "p", "--days", "181"}, "--days must be between 1 and 180"},
  };
  for (const Case& c : cases) {
    VisualsFixture f;
    Error e = f.run(c.words);
    ASSERT_TRUE(e) << ::testing::PrintToString(c.words);
    EXPECT_EQ(e.message(), c.message) << ::testing::PrintToString(c.words);
    EXPECT_TRUE(f.transport.requests().empty());
  }
}

TEST(VisualsQuery, EveryOptionEvenEmptyRepeatsInOrderAndSorted) {
  VisualsFixture f;
  const std::string url = std::string(kHost) +
                          "/api/visuals/render?account=&ad=123&country=&filter=b%3D2&filter=a%3D1&from=2024-05-20"
                          "&granularity=day&inspect=1&page=reddit.ad&product=my+game&publication=&scale=2&scope=project"
                          "&setting=x%3Dy&table_limit=100&table_offset=0&target=card%3Aspend&theme=dark&to=2024-05-20"
                          "&view=&width=480";
  f.transport.on("GET", url, FakeTransport::Reply::json(200, R"({"targets":[{"id":"page"}],"page":"reddit.ad"})"));
  Error e = f.run({"inspect", "reddit.ad", "--project", "my game", "--ad", "123", "--scale", "2", "--target",
                   "card:spend", "--filter", "b=2", "--setting", "x=y", "--filter", "a=1"});
  ASSERT_FALSE(e) << e.message() << "\n" << f.request_url();
  EXPECT_EQ(f.out.text(), "{\n  \"page\": \"reddit.ad\",\n  \"targets\": [\n    {\n      \"id\": \"page\"\n    }\n  ]\n}\n");
}

TEST(VisualsMetadata, UnpaddedUrlSafeBase64OfJsonElseNull) {
  const std::string doc = R"({"publishing":{"status":"ok"},"warnings":["<few rows>"],"t":"??>"})";
  struct Case {
    std::string header;  // "-" for no header
    std::string expected;
  };
  std::string padded = encode_base64url("{}") + "==";
  const std::vector<Case> cases = {
      {encode_base64url(doc), R"({"publishing":{"status":"ok"},"t":"??\u003e","warnings":["\u003cfew rows\u003e"]})"},
      {"-", "null"},
      {"", "null"},
      {padded, "null"},
      {"not base64!", "null"},
      {encode_base64url("not json"), "null"},
      {encode_base64url("[1,2]"), "[1,2]"},
  };
  for (const Case& c : cases) {
    client::Headers h;
    if (c.header != "-") h.set("X-Tarn-Visual-Metadata", c.header);
    EXPECT_EQ(json::compact(visual_metadata(h)), c.expected) << c.header;
  }
}

TEST(VisualsExport, SavesTheImageAndWritesTheReceipt) {
  VisualsFixture f;
  std::string rel = std::filesystem::relative(f.dir.file("shot.png")).string();
  f.transport.on("GET",
                 std::string(kHost) +
                     "/api/visuals/render?account=&ad=&country=&from=2024-02-21&granularity=day&page=wishlists"
                     "&product=p&publication=&scale=1&scope=project&table_limit=100&table_offset=0&target=page"
                     "&theme=dark&to=2024-05-20&view=&width=1440",
                 png_reply(encode_base64url(R"({"warnings":[],"tables":[]})")));
  Error e = f.run({"export", "wishlists", "--project", "p", "--output", "./" + rel});
  ASSERT_FALSE(e) << e.message() << "\n" << f.request_url();
  std::ifstream in(f.dir.file("shot.png"), std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), png_reply().body);

  std::string abs = std::filesystem::weakly_canonical(f.dir.file("shot.png")).string();
  Value expected = json::Object{
      {"artifact", json::Object{{"markdown", "![Tarn visualization](" + abs + ")"},
                                {"mime_type", "image/png"},
                                {"path", abs},
                                {"sha256", "83c351cc3f0175ffa4202f84349c3eb1a8611d126988d7f445795b00f7e9cb93"}}},
      {"contract", "tarn.visuals.v1"},
      {"host", kHost},
      {"invocation_id", "00000000-0000-4000-8000-000000000001"},
      {"metadata", json::Object{{"tables", json::Array{}}, {"warnings", json::Array{}}}},
      {"page", "wishlists"},
      {"project", "p"},
      {"range", json::Object{{"from", "2024-02-21"}, {"to", "2024-05-20"}}},
      {"target", "page"}};
  EXPECT_EQ(f.out.text(), json::indented(expected));
}

TEST(VisualsExport, AnImageThatExistsIsNotOverwritten) {
  VisualsFixture f;
  std::string path = f.dir.file("shot.png");
  { std::ofstream(path) << "mine"; }
  FakeTransport::Responder any = [](const client::HttpRequest&) { return png_reply(); };
  f.transport.on("GET", std::string(kHost) + "/api/visuals/render?account=&ad=&country=&from=2024-05-20&granularity=day"
                 "&page=reddit.ad&product=p&publication=&scale=1&scope=project&table_limit=100&table_offset=0"
                 "&target=page&theme=dark&to=2024-05-20&view=&width=480", any);
  Error e = f.run({"export", "reddit.ad", "--project", "p", "--output", path});
  ASSERT_TRUE(e);
  EXPECT_TRUE(e.is(ErrorKind::Exist)) << e.message();
  std::ifstream in(path);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "mine");
  EXPECT_EQ(f.out.text(), "");
}

TEST(VisualsExport, AnswersWithoutAnImage) {
  struct Case {
    FakeTransport::Reply reply;
    std::string code;
    int status;
    bool retryable;
    std::string details;
  };
  FakeTransport::Reply limited = FakeTransport::Reply::json(429, R"({"error":{"code":"rate_limited","message":"slow down"}})");
  limited.headers.set("Retry-After", "30");
  const std::vector<Case> cases = {
      // A JSON answer is not saved, so no receipt may point at a file.
      {FakeTransport::Reply::json(200, R"({"queued":true})"), "api_error", 0, false, R"({"queued":true})"},
      {limited, "rate_limited", 429, true, R"({"error":{"code":"rate_limited","message":"slow down"}})"},
  };
  for (const Case& c : cases) {
    VisualsFixture f;
    f.transport.on("GET", std::string(kHost) + "/api/visuals/render?account=&ad=&country=&from=2024-02-21"
                   "&granularity=day&page=overview&product=p&publication=&scale=1&scope=project&table_limit=100"
                   "&table_offset=0&target=page&theme=dark&to=2024-05-20&view=&width=1440", c.reply);
    std::string path = f.dir.file("out.png");
    Error e = f.run({"export", "overview", "--project", "p", "--output", path});
    ASSERT_TRUE(e) << c.code;
    const CommandError* ce = find_command_error(e);
    ASSERT_NE(ce, nullptr) << e.message();
    EXPECT_EQ(ce->code, c.code);
    EXPECT_EQ(ce->http_status, c.status);
    EXPECT_EQ(ce->retryable, c.retryable);
    ASSERT_TRUE(ce->details);
    EXPECT_EQ(json::compact(*ce->details), c.details);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(f.transport.requests().size(), 1u) << "never retried";
    EXPECT_EQ(f.out.text(), "");
  }
}

TEST(VisualsList, WritesTheServicesListing) {
  VisualsFixture f;
  f.transport.on("GET", std::string(kHost) + "/api/visuals",
                 FakeTransport::Reply::json(200, R"({"pages":[{"page":"overview","title":"<Overview>"}]})"));
  ASSERT_FALSE(f.run({"list", "anything"}));
  EXPECT_EQ(f.out.text(),
            "{\n  \"pages\": [\n    {\n      \"page\": \"overview\",\n      \"title\": \"<Overview>\"\n    }\n  ]\n}\n");
}

}  // namespace
}  // namespace tarn::commands
