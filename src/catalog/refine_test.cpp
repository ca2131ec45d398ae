/*
 * Tests refine mostly through the built-in catalog, looking operations up with Find or walking All
 * and comparing the compact JSON of their input schemas against expected texts. The last test
 * builds operations by hand to cover malformed or missing properties, checking both refine's
 * return value and the resulting schema. Several tests depend on operations of one catalog entry
 * sharing a properties map, so an enum added for one operation shows up in its siblings.
 */
#include "catalog/refine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "json/encode.h"
#include "json/parse.h"

namespace tarn::catalog {
namespace {

// When the id is not found the expectation fails and an empty text is returned, so the calling
// comparison also fails instead of dereferencing an empty optional.
std::string schema_of(std::string_view id) {
  std::optional<Operation> op = Find(id);
  EXPECT_TRUE(op.has_value()) << id;
  return op ? json::compact(json::Value(op->input)) : std::string();
}

// Returns the marker texts "no operation" or "absent" instead of failing, so a mismatch shows
// which lookup missed.
std::string property_of(std::string_view id, std::string_view name) {
  std::optional<Operation> op = Find(id);
  if (!op) return "no operation";
  const json::Value* properties = op->input.find("properties");
  const json::Value* property = properties != nullptr ? properties->find(name) : nullptr;
  return property != nullptr ? json::compact(*property) : "absent";
}

TEST(Refine, PublicationCreateNeedsAKnownPlatformAndNothingElse) {
  std::optional<Operation> op = Find("publishing.publications.create");
  ASSERT_TRUE(op);
  EXPECT_EQ(json::compact(*op->input.find("required")), R"(["platform"])");
  EXPECT_EQ(json::compact(*op->input.find("additionalProperties")), "false");
  EXPECT_EQ(property_of("publishing.publications.create", "platform"),
            R"({"enum":["x","tiktok","instagram"],"type":"string"})");
}

TEST(Refine, PublicationUpdateAcceptsOnlyTheEditableFields) {
  EXPECT_EQ(schema_of("publishing.publications.update"),
            R"({"additionalProperties":false,"properties":{"account_id":{"type":"string"},)"
            R"("goal":{"type":"string"},"internal_title":{"type":"string"}},"type":"object"})");
}

// The delete kept the map it shares with the create, so the platform enum set for the create shows
// here, while its own schema stays open with no required list; the update replaced its map and so
// has no platform.
TEST(Refine, PublicationDeleteSeesThePlatformEnumOfTheSharedProperties) {
  std::optional<Operation> op = Find("publishing.publications.delete");
  ASSERT_TRUE(op);
  EXPECT_EQ(property_of("publishing.publications.delete", "platform"),
            R"({"enum":["x","tiktok","instagram"],"type":"string"})");
  EXPECT_EQ(json::compact(*op->input.find("additionalProperties")), "true");
  EXPECT_EQ(op->input.find("required"), nullptr);
  EXPECT_EQ(property_of("publishing.publications.update", "platform"), "absent");
}

// Counting reads makes the test fail on a catalog without any GET instead of passing with nothing
// checked.
TEST(Refine, EveryReadHasAnOpenEmptySchema) {
  int reads = 0;
  for (const Operation& op : All()) {
    if (op.method != "GET") continue;
    ++reads;
    EXPECT_EQ(json::compact(json::Value(op.input)), R"({"additionalProperties":true,"properties":{},"type":"object"})")
        << op.id;
  }
  EXPECT_GT(reads, 0);
  // Its catalog entry lists body fields, which a read never sends.
  EXPECT_EQ(property_of("publishing.publications.get", "platform"), "absent");
}

TEST(Refine, ChannelVersionUpdateIsClosedWithRequiredVersion) {
  std::optional<Operation> op = Find("publishing.channels.update");
  ASSERT_TRUE(op);
  EXPECT_EQ(json::compact(*op->input.find("required")), R"(["content_item_id","platform","expected_version"])");
  EXPECT_EQ(json::compact(*op->input.find("additionalProperties")), "false");
  EXPECT_EQ(property_of("publishing.channels.update", "platform"),
            R"({"enum":["x","tiktok","instagram"],"type":"string"})");
}

// The required rule matches the update's id only, so the duplicate from the same view family gets
// no required list.
TEST(Refine, DashboardViewUpdateRequiresRevisionButStaysOpen) {
  std::optional<Operation> op = Find("dashboard.views.update");
  ASSERT_TRUE(op);
  EXPECT_EQ(json::compact(*op->input.find("required")), R"(["expected_revision"])");
  EXPECT_EQ(json::compact(*op->input.find("additionalProperties")), "true");
  std::optional<Operation> duplicate = Find("dashboard.views.duplicate");
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->input.find("required"), nullptr);
}

// The action enum is set by path, so all five operations on the topics route carry it; visibility
// is matched on any operation that has the property.
TEST(Refine, EnumsOnTopicActionsAndVisibility) {
  for (const char* id : {"content.topics.create", "content.topics.analyse", "content.topics.save",
                         "content.topics.merge", "content.topics.assign"}) {
    EXPECT_EQ(property_of(id, "action"), R"({"enum":["analyse","save","merge","assign"],"type":"string"})") << id;
  }
  for (const char* id : {"dashboard.views.create", "dashboard.views.update", "dashboard.views.duplicate"}) {
    EXPECT_EQ(property_of(id, "visibility"), R"({"enum":["personal","project"],"type":"string"})") << id;
  }
}

// The fixed id "test.op" matches no id rule, so only path and method rules apply; the schema text
// is assumed to parse to an object.
Operation operation(std::string method, std::string path, std::string_view schema) {
  Operation op;
  op.method = std::move(method);
  op.path = std::move(path);
  op.id = "test.op";
  op.input = json::parse(schema)->as_object();
  return op;
}

// Cases: a non-object platform gets no enum but the other rules still apply; an array properties
// is untouched; a GET empties properties but keeps required; a DELETE on publications is unchanged
// and returns false.
TEST(Refine, ToleratesMissingOrOddProperties) {
  struct Case {
    const char* method;
    const char* path;
    const char* schema;
    const char* want;
    bool own;
  };
  const Case cases[] = {
      // A property that is not an object gets no enum; the other rules still apply.
      {"POST", "/api/publishing/publications", R"({"properties":{"platform":"x"}})",
       R"({"additionalProperties":false,"properties":{"platform":"x"},"required":["platform"]})", false},
      // Without properties the update still gets its three names, as nulls.
      {"PATCH", "/api/publishing/publications", R"({"type":"object"})",
       R"({"additionalProperties":false,"properties":{"account_id":null,"goal":null,"internal_title":null},)"
       R"("type":"object"})",
       true},
      {"POST", "/api/x", R"({"properties":[1]})", R"({"properties":[1]})", false},
      {"POST", "/api/x", R"({"properties":{"visibility":true}})", R"({"properties":{"visibility":true}})", false},
      {"GET", "/api/x", R"({"properties":{"a":{}},"required":["a"]})", R"({"properties":{},"required":["a"]})",
       true},
      // DELETE on the publications route is left alone.
      {"DELETE", "/api/publishing/publications", R"({"properties":{"platform":{}}})",
       R"({"properties":{"platform":{}}})", false},
  };
  // Each case checks both whether refine reports its own properties map and the resulting schema
  // text.
  for (const Case& c : cases) {
    Operation op = operation(c.method, c.path, c.schema);
    EXPECT_EQ(refine(op), c.own) << c.method << ' ' << c.schema;
    EXPECT_EQ(json::compact(json::Value(op.input)), c.want) << c.method << ' ' << c.schema;
  }
}

}  // namespace
}  // namespace tarn::catalog
