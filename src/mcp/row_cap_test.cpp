#include "mcp/row_cap.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::mcp {
namespace {

TEST(RowCap, CutsTheNamedListsAndSaysHowToGetMore) {
  struct Case {
    const char* name;
    const char* document;
    std::vector<std::string_view> lists;
    long long rows;
    long long max_rows;
    const char* after;   // the document once cut
    const char* marker;  // compact, "null" when nothing was cut
  };
  const Case cases[] = {
      {"a list within the cap", R"({"data":{"rows":[1,2]}})", {"data.rows"}, 2, 10, R"({"data":{"rows":[1,2]}})",
       "null"},
      {"a longer list", R"({"data":{"rows":[1,2,3]}})", {"data.rows"}, 2, 10, R"({"data":{"rows":[1,2]}})",
       R"({"argument":"max_rows","lists":["data.rows"],"message":"returned the first 2 of 3 rows of data.rows; call )"
       R"(again with max_rows=3 for all of them","returned":2,"total":3,"value":3})"},
      {"more rows than one call may ask for", R"({"rows":[1,2,3,4]})", {"rows"}, 1, 3, R"({"rows":[1]})",
       R"({"argument":"max_rows","lists":["rows"],"message":"returned the first 1 of 4 rows of rows; max_rows=3 is )"
       R"x(the most one call returns: ask for less (a shorter date range, filters)",)x"
       R"("returned":1,"total":4,"value":3})"},
      {"every member of an object, and a path the result lacks",
       R"({"data":{"a":{"series":[1,2]},"b":{"series":[3]},"c":5}})", {"data.*.series", "data.missing"}, 1, 10,
       R"({"data":{"a":{"series":[1]},"b":{"series":[3]},"c":5}})",
       R"({"argument":"max_rows","lists":["data.a.series"],"message":"returned the first 1 of 2 rows of )"
       R"(data.a.series; call again with max_rows=2 for all of them","returned":1,"total":2,"value":2})"},
      {"the list itself and the lists in it", R"({"data":[1,2,3]})", {"data", "data.*"}, 2, 10, R"({"data":[1,2]})",
       R"({"argument":"max_rows","lists":["data"],"message":"returned the first 2 of 3 rows of data; call again )"
       R"(with max_rows=3 for all of them","returned":2,"total":3,"value":3})"},
  };
  for (const Case& c : cases) {
    json::Value document = *json::parse(c.document);
    json::Value marker = cut_rows(find_lists(document, c.lists), c.rows, c.max_rows);
    EXPECT_EQ(json::encode(document), c.after) << c.name;
    EXPECT_EQ(json::encode(marker), c.marker) << c.name;
  }
}

}  // namespace
}  // namespace tarn::mcp
