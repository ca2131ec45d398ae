#include "cli/output.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"
#include "testing/temp_dir.h"
#include "util/files.h"

namespace tarn::cli {
namespace {

json::Value doc(std::string_view text) { return json::parse(text).value(); }

TEST(SelectFields, PathsThroughObjectsAndLists) {
  const json::Value v = doc(R"({"rows":[{"name":"a","n":1},{"name":"b"}],"summary":{"total":3},"k.dot":true,
                               "nothing":null})");
  struct Case {
    const char* selection;
    const char* expected;  // compact JSON, or an error message
    bool ok;
  };
  const Case cases[] = {
      {"rows.0.name", R"("a")", true},
      {"rows.+1.name", R"("b")", true},
      {"summary.total,rows.1", R"({"rows.1":{"name":"b"},"summary.total":3})", true},
      {"nothing", "null", true},
      {"rows.5", R"(invalid array field "rows.5")", false},
      {"rows.-1", R"(invalid array field "rows.-1")", false},
      {"rows.x", R"(invalid array field "rows.x")", false},
      {"summary.total.value", R"(field "summary.total.value" not found)", false},
      {"missing", R"(field "missing" not found)", false},
      {"k.dot", R"(field "k.dot" not found)", false},
      {"summary.total,missing", R"(field "missing" not found)", false},
      {"rows.1.n", R"(field "rows.1.n" not found)", false},
      {"", R"(field "" not found)", false},
  };
  for (const auto& c : cases) {
    auto got = select_fields(v, c.selection);
    ASSERT_EQ(got.ok(), c.ok) << c.selection;
    EXPECT_EQ(got.ok() ? json::compact(*got) : got.error().message(), c.expected) << c.selection;
  }
}

TEST(Csv, ColumnsAreTheSortedUnionOfKeys) {
  auto csv = render_csv(doc(R"([{"b":"x,y","a":1},{"c":null},{"a":{"k":"<v>"},"b":"say \"hi\""}])"));
  ASSERT_TRUE(csv.ok());
  EXPECT_EQ(*csv,
            "a,b,c\n"
            "1,\"x,y\",\n"
            ",,\n"
            "\"{\"\"k\"\":\"\"\\u003cv\\u003e\"\"}\",\"say \"\"hi\"\"\",\n");
}

TEST(Csv, QuotesFieldsThatNeedIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"", ""},
      {" lead", "\" lead\""},
      {"\xc2\xa0nbsp", "\"\xc2\xa0nbsp\""},
      {"\xe3\x80\x80wide", "\"\xe3\x80\x80wide\""},
      {"trail ", "trail "},
      {"\\.", "\"\\.\""},
      {"\\.x", "\\.x"},
      {"cr\rlf\n", "\"cr\rlf\n\""},
      {"q\"", "\"q\"\"\""},
  };
  for (const auto& [cell, expected] : cases) {
    json::Array rows{json::Object{{"v", cell}}};
    auto csv = render_csv(json::Value(rows));
    ASSERT_TRUE(csv.ok());
    EXPECT_EQ(*csv, std::string("v\n") + expected + "\n") << cell;
  }
}

TEST(Csv, ShapeErrorsAndEmptyList) {
  EXPECT_EQ(render_csv(doc("{}")).error().message(), "CSV requires an array; select it with --fields <array path>");
  EXPECT_EQ(render_csv(doc(R"([{"a":1},"text"])")).error().message(), "CSV requires an array of objects");
  EXPECT_EQ(render_csv(doc("[]")).value(), "\n");
}

TEST(Ndjson, OneCompactEscapedLinePerElement) {
  EXPECT_EQ(render_ndjson(doc(R"([{"b":"<x>","a":[1, 2]},3])")).value(), "{\"a\":[1,2],\"b\":\"\\u003cx\\u003e\"}\n3\n");
  EXPECT_EQ(render_ndjson(doc("[]")).value(), "");
  EXPECT_EQ(render_ndjson(doc("{}")).error().message(),
            "NDJSON requires an array; select it with --fields <array path>");
}

TEST(WriteJson, IndentsWithoutHtmlEscaping) {
  StringWriter out;
  ASSERT_FALSE(write_json(out, doc(R"({"html":"<b>&","n":[]})")));
  EXPECT_EQ(out.text(), "{\n  \"html\": \"<b>&\",\n  \"n\": []\n}\n");
}

TEST(SaveOutput, CreatesNewPrivateFilesAndNeverOverwrites) {
  tarn::testing::TempDir dir;
  const std::string path = dir.file("out.json");
  ASSERT_FALSE(save_output(path, "first"));
  Error again = save_output(path, "second");
  ASSERT_TRUE(again);
  EXPECT_EQ(again.message(), "open " + path + ": file exists");
  EXPECT_EQ(read_file(path).value(), "first");
}

}  // namespace
}  // namespace tarn::cli
