#include "cli/output.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"
#include "testing/temp_dir.h"
#include "util/files.h"
#include "util/new_file_writer.h"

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

// Records each piece it is given.
class PieceWriter final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    pieces.emplace_back(bytes);
    return {};
  }
  std::string text() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
  }
  std::vector<std::string> pieces;
};

TEST(ShapedOutput, ShapeErrorsComeBeforeAnyByte) {
  struct Case {
    const char* format;
    const char* value;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {"csv", "{}", "CSV requires an array; select it with --fields <array path>"},
           {"csv", R"([{"a":1},"text"])", "CSV requires an array of objects"},
           {"ndjson", R"({"a":[]})", "NDJSON requires an array; select it with --fields <array path>"},
       }) {
    const json::Value value = doc(c.value);
    auto shaped = ShapedOutput::check(c.format, value);
    ASSERT_FALSE(shaped) << c.format << " " << c.value;
    EXPECT_EQ(shaped.error().message(), c.message);
  }
}

TEST(ShapedOutput, WritesTheRenderedBytesInPieces) {
  json::Array rows;
  for (int i = 0; i < 20000; ++i) {
    rows.push_back(json::Object{{"id", i}, {"note", "<b> & \"quoted\", " + std::to_string(i)}, {"tags", json::Array{"a"}}});
  }
  const json::Value value(std::move(rows));
  const std::string expected_csv = render_csv(value).value();
  const std::string expected_ndjson = render_ndjson(value).value();
  const std::string expected_json = json::indented_html(value);
  for (const auto& [format, expected] : std::vector<std::pair<std::string, std::string>>{
           {"csv", expected_csv}, {"ndjson", expected_ndjson}, {"json", expected_json}}) {
    auto shaped = ShapedOutput::check(format, value);
    ASSERT_TRUE(shaped) << format;
    PieceWriter out;
    ASSERT_FALSE(shaped->write(out));
    EXPECT_EQ(out.text(), expected) << format;
    EXPECT_GT(out.pieces.size(), 1u) << format;
  }
  PieceWriter empty;
  ASSERT_FALSE(ShapedOutput::check("ndjson", doc("[]"))->write(empty));
  EXPECT_EQ(empty.text(), "");
}

TEST(SaveOutput, CreatesNewPrivateFilesAndNeverOverwrites) {
  tarn::testing::TempDir dir;
  const std::string path = dir.file("out.json");
  ASSERT_FALSE(save_output(path, "first"));
  Error again = save_output(path, "second");
  ASSERT_TRUE(again);
  EXPECT_EQ(again.message(), "open " + path + ": file exists");
  EXPECT_EQ(read_file(path).value(), "first");

  // Written in pieces: the same guarantees.
  const std::string pieces = dir.file("pieces.csv");
  ASSERT_FALSE(write_new_file(pieces, [](Writer& file) {
    if (auto e = file.write("a,")) return e;
    return file.write("b\n");
  }));
  EXPECT_EQ(read_file(pieces).value(), "a,b\n");
  struct stat st {};
  ASSERT_EQ(::stat(pieces.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Error exists = write_new_file(path, [](Writer& file) { return file.write("x"); });
  ASSERT_TRUE(exists);
  EXPECT_EQ(exists.message(), "open " + path + ": file exists");
  EXPECT_EQ(read_file(path).value(), "first");
}

}  // namespace
}  // namespace tarn::cli
