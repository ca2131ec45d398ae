#include <gtest/gtest.h>

#include "client/command_error.h"
#include "client/api_client.h"
#include "testing/test_client.h"
#include "json/encode.h"
#include "json/parse.h"

namespace tarn::client {
namespace {

using Reply = testing::FakeTransport::Reply;
using testing::TestClient;

std::string rows(int from, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(from + i);
  return out + "]";
}

TEST(AllPages, OffsetPagesFollowTheTotal) {
  TestClient t;
  t.transport.on("GET", t.url("/api/reviews?limit=200&product=p"),
                 Reply::json(200, R"({"rows":)" + rows(0, 200) + R"(,"total":437,"sort":"new","next_cursor":"x"})"));
  t.transport.on("GET", t.url("/api/reviews?limit=200&offset=200&product=p"),
                 Reply::json(200, R"({"rows":)" + rows(200, 200) + R"(,"total":437,"sort":"other"})"));
  t.transport.on("GET", t.url("/api/reviews?limit=200&offset=400&product=p"),
                 Reply::json(200, R"({"rows":)" + rows(400, 37) + R"(,"total":437})"));
  auto merged = t.client.all_pages(Context::background(), "/api/reviews?product=p");
  ASSERT_TRUE(merged) << merged.error().message();
  EXPECT_TRUE(t.transport.unused().empty());
  auto doc = json::parse(*merged);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("rows")->as_array().size(), 437u);
  EXPECT_EQ(doc->find("rows")->as_array()[436].as_number(), 436);
  EXPECT_EQ(json::compact(*doc->find("pagination")),
            R"({"all":true,"consistency":"live source; totals checked between pages","pages":3,"returned":437})");
  EXPECT_EQ(doc->find("sort")->as_string(), "new") << "other keys are the first page's";
  EXPECT_FALSE(doc->find("has_more")->as_bool());
  EXPECT_EQ(doc->find("next_cursor"), nullptr);
  // Each page has the 30-second limit of the run's client.
  EXPECT_EQ(t.transport.requests().at(0).timeout, std::chrono::seconds(30));
}

TEST(AllPages, StartsAtTheCallersOffsetAndStepsByThePageLimit) {
  TestClient t;
  t.transport.on("GET", t.url("/api/publishing/library?limit=2&offset=10"),
                 Reply::json(200, R"({"items":[1],"has_more":true,"limit":2.7})"));
  t.transport.on("GET", t.url("/api/publishing/library?limit=2&offset=12"),
                 Reply::json(200, R"({"items":[2],"has_more":false})"));
  auto merged = t.client.all_pages(Context::background(), "/api/publishing/library?offset=10&limit=2");
  ASSERT_TRUE(merged) << merged.error().message();
  EXPECT_EQ(json::compact(*json::parse(*merged)->find("items")), "[1,2]");
}

TEST(AllPages, OnePageWithoutHasMoreOrTotal) {
  TestClient t;
  t.transport.on("GET", t.url("/api/socials/events-page?limit=200&offset=x"), Reply::json(200, R"({"other":1})"));
  auto merged = t.client.all_pages(Context::background(), "/api/socials/events-page?offset=x&limit=");
  ASSERT_TRUE(merged) << merged.error().message();
  EXPECT_EQ(*merged,
            R"({"events":[],"has_more":false,"other":1,"pagination":{"all":true,"consistency":"live source; totals )"
            R"(checked between pages","pages":1,"returned":0}})");
}

TEST(AllPages, CursorPages) {
  TestClient t;
  t.transport.on("GET", t.url("/api/content/assets?limit=200"),
                 Reply::json(200, R"({"assets":["a"],"has_more":true,"next_cursor":"c1"})"));
  t.transport.on("GET", t.url("/api/content/assets?cursor=c1&limit=200"),
                 Reply::json(200, R"({"assets":["b"],"has_more":false,"next_cursor":""})"));
  auto merged = t.client.all_pages(Context::background(), "/api/content/assets");
  ASSERT_TRUE(merged) << merged.error().message();
  EXPECT_EQ(json::compact(*json::parse(*merged)->find("assets")), R"(["a","b"])");
}

TEST(AllPages, AByteCapStopsTheGatheringAndSaysWhereToGoOn) {
  // Rows 0-9 take 1 byte, 10-99 take 2 and 100-436 take 3, plus a comma
  // between rows: the first page's 200 rows are 689 bytes. Only the pages
  // a case should fetch are answered: the fake fails any other request.
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::pair<std::string, std::string>> pages;  // query, answer
    std::size_t max_bytes;
    const char* items_key;
    std::size_t returned;
    const char* pagination_tail;  // after "consistency", compact
  };
  const std::string first = R"({"rows":)" + rows(0, 200) + R"(,"total":437})";
  const std::string second = R"({"rows":)" + rows(200, 200) + R"(,"total":437})";
  const Case cases[] = {
      {"within the first page", "/api/reviews", {{"limit=200", first}}, 500, "rows", 152,
       R"("max_bytes":500,"pages":1,"resume":{"offset":152},"returned":152,"total":437})"},
      {"within a later page", "/api/reviews", {{"limit=200", first}, {"limit=200&offset=200", second}}, 800, "rows",
       227,
       R"("max_bytes":800,"pages":2,"resume":{"offset":227},"returned":227,"total":437})"},
      {"at a cursor page's start",
       "/api/content/assets",
       {{"limit=200", R"({"assets":["a"],"has_more":true,"next_cursor":"c1"})"},
        {"cursor=c1&limit=200", R"({"assets":["b"],"has_more":true,"next_cursor":"c2"})"}},
       3, "assets", 1, R"("max_bytes":3,"pages":2,"resume":{"cursor":"c1"},"returned":1})"},
      {"within a cursor page", "/api/content/assets",
       {{"limit=200", R"({"assets":["a","b"],"has_more":true,"next_cursor":"c1"})"}}, 4, "assets", 1,
       R"("max_bytes":4,"pages":1,"returned":1})"},
  };
  for (const Case& c : cases) {
    TestClient t;
    for (const auto& [query, answer] : c.pages) {
      t.transport.on("GET", t.url(std::string(c.path) + "?" + query), Reply::json(200, answer));
    }
    auto merged = t.client.all_pages(Context::background(), c.path, c.max_bytes);
    ASSERT_TRUE(merged) << c.name << ": " << merged.error().message();
    EXPECT_TRUE(t.transport.unused().empty()) << c.name;
    auto doc = json::parse(*merged);
    ASSERT_TRUE(doc) << c.name;
    const json::Array& items = doc->find(c.items_key)->as_array();
    EXPECT_EQ(items.size(), c.returned) << c.name;
    EXPECT_LE(json::compact(items).size(), c.max_bytes + 2) << c.name << ": the brackets are not counted";
    const std::string pagination = json::compact(*doc->find("pagination"));
    EXPECT_NE(pagination.find(std::string(R"(checked between pages",)") + c.pagination_tail), std::string::npos)
        << c.name << ": " << pagination;
    EXPECT_TRUE(doc->find("has_more")->as_bool()) << c.name;
  }
}

TEST(AllPages, Failures) {
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::string> pages;  // answers in order
    const char* message;
    const char* code;
  };
  const Case cases[] = {
      {"not pageable",
       "/api/wishlists",
       {},
       "--all is not supported for this operation; inspect its paging fields with --help",
       ""},
      {"total changed",
       "/api/reviews",
       {R"({"rows":[1],"total":2,"limit":1})", R"({"rows":[2],"total":3,"limit":1})"},
       "Source changed while paging; retry with a narrower date range",
       "pagination_changed"},
      {"repeated cursor",
       "/api/content/assets",
       {R"({"assets":[1],"has_more":true,"next_cursor":"c"})", R"({"assets":[2],"has_more":true,"next_cursor":"c"})"},
       "server pagination cursor did not advance",
       ""},
      {"empty cursor",
       "/api/content/assets",
       {R"({"assets":[1],"has_more":true,"next_cursor":""})"},
       "server pagination cursor did not advance",
       ""},
      {"no items while more",
       "/api/reviews",
       {R"({"rows":[],"has_more":true,"limit":50})"},
       "server pagination did not advance",
       ""},
      {"items not a list", "/api/publishing/library", {R"({"items":{}})"}, "unexpected paginated items response", ""},
      {"page not an object", "/api/reviews", {"[1]"}, "json: cannot unmarshal array into page object", ""},
  };
  for (const Case& c : cases) {
    TestClient t;
    // Every page of one case answers the same route, whatever its query, so
    // most of these stubs stay unused.
    t.transport.allow_unused_stubs();
    auto answers = std::make_shared<std::vector<std::string>>(c.pages);
    auto next = std::make_shared<std::size_t>(0);
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      for (const char* query : {"?limit=200", "?limit=200&offset=1", "?cursor=c&limit=200"}) {
        t.transport.on("GET", t.url(std::string(c.path) + query),
                       [answers, next](const HttpRequest&) { return Reply::json(200, answers->at((*next)++)); });
      }
    }
    auto merged = t.client.all_pages(Context::background(), c.path);
    ASSERT_FALSE(merged) << c.name;
    EXPECT_EQ(merged.error().message(), c.message) << c.name;
    const CommandError* e = find_command_error(merged.error());
    EXPECT_EQ(e == nullptr ? "" : e->code, std::string(c.code)) << c.name;
  }
}

TEST(AllPages, ServiceErrorsEndTheGathering) {
  TestClient t;
  t.transport.on("GET", t.url("/api/reviews?limit=200"), Reply::json(200, R"({"rows":[1],"has_more":true})"));
  t.transport.on("GET", t.url("/api/reviews?limit=200&offset=1"), Reply::text(500, "boom"));
  auto merged = t.client.all_pages(Context::background(), "/api/reviews");
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().message(), "Tarn API 500 Internal Server Error: boom");
}

}  // namespace
}  // namespace tarn::client
