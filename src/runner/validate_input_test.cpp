/*
 * Runs validate_input over a table of request bodies against one object schema and checks either
 * that no error comes back or that the exact message matches and an "invalid_input" command error
 * is attached. A second test shows which parts of a schema check nothing: an open object, an enum
 * of non-texts and a type given as a list. The table also fixes the order in which problems are
 * reported and how nested and listed values are named.
 */
#include "runner/validate_input.h"

#include <gtest/gtest.h>

#include "client/command_error.h"
#include "json/parse.h"

namespace tarn::runner {
namespace {

// Parses a schema text into its object; a text that is not a JSON object records a failure naming
// the text.
json::Object schema(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v && v->is_object()) << text;
  return v->as_object();
}

TEST(ValidateInput, Messages) {
  const json::Object body_schema = schema(R"({
    "type": "object",
    "required": ["platform", "title"],
    "additionalProperties": false,
    "properties": {
      "platform": {"type": "string", "enum": ["x", "tiktok"]},
      "title": {"type": "string"},
      "count": {"type": "integer"},
      "ratio": {"type": "number"},
      "draft": {"type": "boolean"},
      "tags": {"type": "array", "items": {"type": "string"}},
      "meta": {"type": "object", "properties": {"visibility": {"enum": ["personal", "project"]}}},
      "anything": {}
    }})");
  struct Case {
    const char* body;
    const char* message;  // empty: valid
  };
  // Each body is checked against body_schema; an empty message means the body must pass. The
  // required fields come first, in the order the schema lists them, so an empty body names
  // platform and not title. 9007199254740993 is above 2^53, where a double holds only whole
  // numbers. 4503599627370495.5 is just below 2^52, where a fraction can still be held, so it must
  // fail.
  const Case cases[] = {
      {R"({"platform":"x","title":"t"})", ""},
      {R"({"platform":"x","title":"t","count":3,"ratio":0.5,"draft":true,"tags":["a"],"anything":[1]})", ""},
      {R"({"platform":null,"title":"t"})", ""},  // present but null passes
      {R"({"title":"t"})", "platform is required; inspect tarn schema for this operation"},
      {R"({})", "platform is required; inspect tarn schema for this operation"},  // in list order
      {R"({"platform":"x"})", "title is required; inspect tarn schema for this operation"},
      {R"({"platform":"mastodon","title":"t"})", "platform must be [x tiktok]"},
      {R"({"platform":5,"title":"t"})", "platform must be a string"},
      {R"({"platform":"x","title":"t","count":"3"})", "count must be a number"},
      {R"({"platform":"x","title":"t","count":1.5})", "count must be an integer"},
      // Whole numbers of any size and sign pass; a fraction of either sign does not.
      {R"({"platform":"x","title":"t","count":-3})", ""},
      {R"({"platform":"x","title":"t","count":9007199254740993})", ""},
      {R"({"platform":"x","title":"t","count":1e300})", ""},
      {R"({"platform":"x","title":"t","count":-0.5})", "count must be an integer"},
      {R"({"platform":"x","title":"t","count":4503599627370495.5})", "count must be an integer"},
      {R"({"platform":"x","title":"t","ratio":true})", "ratio must be a number"},
      {R"({"platform":"x","title":"t","draft":"yes"})", "draft must be a boolean"},
      {R"({"platform":"x","title":"t","tags":"a"})", "tags must be an array"},
      {R"({"platform":"x","title":"t","tags":["a",2]})", "tags[1] must be a string"},
      {R"({"platform":"x","title":"t","meta":[]})", "meta must be an object"},
      // Nested fields are named by their own key.
      {R"({"platform":"x","title":"t","meta":{"visibility":"public"}})", "visibility must be [personal project]"},
      {R"({"platform":"x","title":"t","extra":1})", "unknown input field extra"},
  };
  for (const Case& c : cases) {
    auto body = json::parse(c.body);
    ASSERT_TRUE(body) << c.body;
    // An empty path makes top-level names appear bare, as in "platform is required".
    Error e = validate_input(*body, body_schema, "");
    if (c.message[0] == '\0') {
      EXPECT_FALSE(e) << c.body << ": " << e.message();
      continue;
    }
    ASSERT_TRUE(e) << c.body;
    EXPECT_EQ(e.message(), c.message) << c.body;
    // The message alone is not enough: the error must also carry a command error whose code is
    // invalid_input.
    ASSERT_NE(find_command_error(e), nullptr);
    EXPECT_EQ(find_command_error(e)->code, "invalid_input");
  }
}

// mode 3 passes although it is not in [1,2], because only enums of texts are compared. A type
// given as a list, here one that includes object, also lets the body through.
TEST(ValidateInput, OpenSchemasAndNonTextEnumsTestNothing) {
  auto body = json::parse(R"({"anything":{"deep":[1,2]},"mode":3})");
  EXPECT_FALSE(validate_input(*body, schema(R"({"type":"object","additionalProperties":true})"), ""));
  EXPECT_FALSE(validate_input(*body, schema(R"({"properties":{"mode":{"enum":[1,2]}}})"), ""));
  EXPECT_FALSE(validate_input(*body, schema(R"({"type":["object","null"]})"), ""));
}

}  // namespace
}  // namespace tarn::runner
