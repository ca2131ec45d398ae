#include "mcp/field_selection.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::mcp {
namespace {

TEST(FieldSelection, KeepsThePathsOfEachRowOrOfTheDocument) {
  struct Case {
    const char* name;
    const char* document;
    std::vector<std::string_view> lists;
    const char* fields;
    const char* after;  // or the error message
  };
  const Case cases[] = {
      {"rows keep their paths, keyed as --fields keys them",
       R"({"total":2,"rows":[{"day":"a","net":1,"by":{"x":1}},{"day":"b","net":2,"by":{"x":2}}]})", {"rows"},
       "day,by.x", R"({"rows":[{"by.x":1,"day":"a"},{"by.x":2,"day":"b"}],"total":2})"},
      {"a row without a path leaves it out", R"({"rows":[{"a":1,"b":2},{"b":3}]})", {"rows"}, "a",
       R"({"rows":[{"a":1},{}]})"},
      {"a path no row holds", R"({"rows":[{"a":1,"b":2}]})", {"rows"}, "a,c",
       R"(unknown field "c": no row of rows has it; a row has a, b)"},
      {"paths of rows of other shapes in two lists", R"({"e":[{"x":1}],"s":[{"y":2}]})", {"e", "s"}, "x,y",
       R"({"e":[{"x":1}],"s":[{"y":2}]})"},
      {"empty lists take any path", R"({"rows":[]})", {"rows"}, "anything", R"({"rows":[]})"},
      {"no lists: the document's paths", R"({"summary":{"net":5,"adds":7},"notes":["n"]})", {}, "summary.net,notes.0",
       R"({"notes.0":"n","summary.net":5})"},
      {"no lists: the command line's message and the keys there are", R"({"summary":{"net":5}})", {}, "summary.gross",
       R"(field "summary.gross" not found; the result has summary)"},
      {"no lists: a list index out of range", R"({"notes":["n"]})", {}, "notes.3",
       R"(invalid array field "notes.3"; the result has notes)"},
  };
  for (const Case& c : cases) {
    json::Value document = *json::parse(c.document);
    auto paths = field_paths(c.fields);
    ASSERT_TRUE(paths) << c.name;
    Error e = keep_fields(document, find_lists(document, c.lists), *paths);
    EXPECT_EQ(e ? e.message() : json::encode(document), c.after) << c.name;
  }
}

TEST(FieldSelection, RefusesEmptyPaths) {
  for (const char* selection : {"", "a,,b", "a,"}) {
    auto paths = field_paths(selection);
    ASSERT_FALSE(paths) << selection;
    EXPECT_NE(paths.error().message().find("holds an empty path"), std::string::npos) << selection;
  }
}

}  // namespace
}  // namespace tarn::mcp
