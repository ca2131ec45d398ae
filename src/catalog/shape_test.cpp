#include "catalog/shape.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalog/routes_document.h"
#include "json/encode.h"

namespace tarn::catalog {
namespace {

const RouteTable& embedded_table() {
  static const RouteTable table = [] {
    auto parsed = parse_routes(routes_document());
    EXPECT_TRUE(parsed) << parsed.error().message();
    return parsed ? *parsed : RouteTable();
  }();
  return table;
}

// The document is hand-maintained: these are the promises others rely on.
TEST(RouteDocument, FormatOfTheEmbeddedDocument) {
  const RouteTable& table = embedded_table();
  EXPECT_EQ(table.size(), 343u);
  int empty_methods = 0, bodies = 0, forms = 0, heads = 0;
  for (const auto& [path, shape] : table) {
    EXPECT_TRUE(path.starts_with("/api/")) << path;
    EXPECT_TRUE(std::is_sorted(shape.methods.begin(), shape.methods.end())) << path;
    EXPECT_TRUE(std::is_sorted(shape.query.begin(), shape.query.end())) << path;
    EXPECT_FALSE(shape.handler.empty()) << path;
    EXPECT_TRUE(shape.source.starts_with("cmd/server/")) << path;
    EXPECT_FALSE(!shape.body.empty() && !shape.form.empty()) << path << " has both body and form";
    empty_methods += shape.methods.empty();
    bodies += !shape.body.empty();
    forms += !shape.form.empty();
    for (const std::string& m : shape.methods) {
      EXPECT_TRUE(m == "GET" || m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE" || m == "HEAD")
          << path << ' ' << m;
      heads += m == "HEAD";
    }
  }
  EXPECT_EQ(empty_methods, 59);
  EXPECT_EQ(bodies, 100);
  EXPECT_EQ(forms, 14);
  EXPECT_EQ(heads, 2);
}

// Only the schema keywords that the input validator understands.
TEST(RouteDocument, BodyFragmentsUseTheKnownKeywords) {
  std::function<void(const std::string&, const json::Value&)> check = [&](const std::string& where,
                                                                          const json::Value& fragment) {
    ASSERT_TRUE(fragment.is_object()) << where;
    for (const json::Member& m : fragment.as_object()) {
      std::string key(m.key());
      if (key == "type") {
        std::string_view t = m.value.string_or();
        EXPECT_TRUE(t == "string" || t == "integer" || t == "number" || t == "boolean" || t == "array" ||
                    t == "object")
            << where;
      } else if (key == "format") {
        EXPECT_TRUE(m.value.string_or() == "uuid" || m.value.string_or() == "date-time") << where;
      } else if (key == "items" || key == "additionalProperties") {
        check(where + "." + key, m.value);
      } else if (key == "properties") {
        ASSERT_TRUE(m.value.is_object()) << where;
        for (const json::Member& p : m.value.as_object()) check(where + "." + std::string(p.key()), p.value);
      } else {
        ADD_FAILURE() << where << " uses " << key;
      }
    }
  };
  for (const auto& [path, shape] : embedded_table()) {
    for (const json::Member& field : shape.body) check(path + " " + std::string(field.key()), field.value);
  }
}

struct TellingEntry {
  const char* path;
  const char* json;  // the entry without handler and source
};

TEST(RouteDocument, TellingEntries) {
  const TellingEntry cases[] = {
      {"/api/account/avatar", R"({"methods":["DELETE","GET","POST"],"query":["user_id"],"form":["file"]})"},
      {"/api/wishlists", R"({"methods":[],"query":["end_date","granularity","group_by","start_date"]})"},
      {"/api/refresh", R"({"methods":[],"query":[]})"},
      {"/api/reddit/managed/ads/schedule",
       R"({"methods":["GET","POST","PUT"],"query":["anchor","range"],"body":{)"
       R"("desired_activation_at":{"type":"string"},"desired_status":{"type":"string"},)"
       R"("publication_id":{"type":"string"},"submit_at":{"type":"string"}}})"},
      {"/api/socials/ingest/delete", R"({"methods":["POST"],"query":[],"form":["platform_post_id","source_type"]})"},
      {"/api/content/assets/", R"({"methods":["DELETE","GET","HEAD","POST"],"query":[]})"},
      {"/api/publishing/publications",
       R"({"methods":["DELETE","GET","PATCH","POST"],"query":["id"],"body":{"account_id":{"type":"string"},)"
       R"("add_store_link":{"type":"boolean"},"body":{"type":"string"},"deck_lane":{"type":"string"},)"
       R"("goal":{"type":"string"},"internal_title":{"type":"string"},"platform":{"type":"string"}}})"},
  };
  for (const TellingEntry& c : cases) {
    auto it = embedded_table().find(c.path);
    ASSERT_NE(it, embedded_table().end()) << c.path;
    json::Value record = it->second.to_json();
    record.as_object().erase("handler");
    record.as_object().erase("source");
    EXPECT_EQ(json::compact(record), c.json) << c.path;
  }
  EXPECT_EQ(embedded_table().find("/api/account/avatar")->second.handler, "handleAPIAccountAvatar");
}

TEST(ParseRoutes, MissingKeysStayEmptyAndWrongTypesAreErrors) {
  auto parsed = parse_routes(R"({"/api/a": {}, "/api/b": {"methods": null, "body": {"x": {}}, "extra": 1}})");
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(json::compact(parsed->at("/api/a").to_json()), R"({"methods":[],"query":[],"handler":"","source":""})");
  EXPECT_EQ(json::compact(parsed->at("/api/b").to_json()),
            R"({"methods":[],"query":[],"body":{"x":{}},"handler":"","source":""})");

  const char* bad[] = {
      "[]",
      R"({"/api/a": []})",
      R"({"/api/a": {"methods": "GET"}})",
      R"({"/api/a": {"query": [1]}})",
      R"({"/api/a": {"body": []}})",
      R"({"/api/a": {"form": {}}})",
      R"({"/api/a": {"handler": 1}})",
      R"({"/api/a": {"source": false}})",
      R"({"/api/a": )",
  };
  for (const char* doc : bad) EXPECT_FALSE(parse_routes(doc)) << doc;
  EXPECT_EQ(parse_routes(R"({"/api/a": {"methods": "GET"}})").error().message(),
            "route catalog: /api/a: \"methods\" must be a list of texts");
}

}  // namespace
}  // namespace tarn::catalog
