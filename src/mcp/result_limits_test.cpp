#include "mcp/result_limits.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::mcp {
namespace {

// A tool whose call answers `structured` (as a command's document is
// answered, with an image beside it) and keeps the arguments it was given.
struct Fixture {
  json::Object received;
  json::Value answer;

  Tool tool() {
    Tool t;
    t.name = "rows";
    t.input_schema = json::Object::record(
        {{"type", "object"}, {"properties", json::Object{{"days", json::Object{{"type", "integer"}}}}}});
    t.call = [this](ToolEnv&, const json::Object& arguments) {
      received = arguments;
      return answer;
    };
    return t;
  }

  json::Value call(const Tool& t, const char* arguments) {
    ToolEnv env{runner, options, Context::background(), [](const std::string&) {}, lock,
                [](const std::string&) { return Confirmation{}; }};
    return t.call(env, json::parse(arguments)->as_object());
  }

  AppRunner runner = [](const std::vector<std::string>&, const AppWork&) { return CliOutcome{}; };
  ServerOptions options;
  std::mutex lock;
};

json::Value document_result(const char* document) {
  json::Value structured = *json::parse(document);
  json::Array content;
  content.push_back(json::Object{{"type", "image"}, {"data", "AAAA"}});
  content.push_back(json::Object{{"type", "text"}, {"text", json::encode(structured)}});
  return json::Object{{"content", std::move(content)}, {"structuredContent", structured}, {"isError", false}};
}

std::string text_of(const json::Value& result) {
  return std::string(result.find("content")->as_array().back().find("text")->as_string());
}

TEST(ResultLimits, TheArgumentsAreInTheSchemaAndNeverReachTheCommand) {
  Fixture f;
  Tool t = with_result_limits(f.tool(), ResultLimits{{{"data.rows"}, 2, 5}});
  EXPECT_EQ(json::encode(*t.input_schema.find("properties")),
            R"({"days":{"type":"integer"},"fields":{"type":"string"},)"
            R"("max_rows":{"type":"integer","minimum":1,"maximum":5,"default":2}})");
  f.answer = document_result(R"({"data":{"rows":[{"a":1,"b":2},{"a":3,"b":4},{"a":5,"b":6}]}})");
  json::Value result = f.call(t, R"({"days":7,"max_rows":1,"fields":"a"})");
  EXPECT_EQ(json::encode(f.received), R"({"days":7})");
  const json::Value& structured = *result.find("structuredContent");
  EXPECT_EQ(json::encode(*structured.find("data")), R"({"rows":[{"a":1}]})");
  EXPECT_EQ(structured.find("truncated")->find("total")->as_number(), 3);
  // The text is told anew from what is kept; the image stays.
  EXPECT_EQ(text_of(result), json::encode(structured));
  EXPECT_EQ(result.find("content")->as_array().size(), 2u);
}

TEST(ResultLimits, FailuresAndUncappedCallsPassThrough) {
  Fixture f;
  Tool t = with_result_limits(f.tool(), ResultLimits{{{"rows"}, 1, 5}, false, "all"});
  EXPECT_EQ(t.input_schema.find("properties")->find("fields"), nullptr);

  f.answer = document_result(R"({"rows":[1,2,3]})");
  json::Value all = f.call(t, R"({"all":true})");
  EXPECT_EQ(json::encode(*all.find("structuredContent")), R"({"rows":[1,2,3]})") << "all is bounded by bytes instead";
  json::Value asked = f.call(t, R"({"all":true,"max_rows":2})");
  EXPECT_EQ(json::encode(*asked.find("structuredContent")->find("rows")), "[1,2]");

  f.answer = json::Object{{"content", json::Array{}}, {"structuredContent", json::Object{{"rows", json::Array{1, 2}}}},
                          {"isError", true}};
  EXPECT_EQ(f.call(t, "{}"), f.answer) << "an error's structured content is the error";
}

// A service answer of a shape the tool does not know: its lists nested
// deeper than the capped paths are cut only when the result would still
// pass 64 KB, and not when the call asked for rows itself.
TEST(ResultLimits, AnAnswerStillTooLargeHasItsDeeperListsCut) {
  Fixture f;
  Tool t = with_result_limits(f.tool(), ResultLimits{{{"data", "data.*"}, 2, 1000, "data"}, false, "all"});
  const auto answer = [](std::size_t rows) {
    json::Array long_rows;
    for (std::size_t i = 0; i < rows; ++i) long_rows.push_back(json::Value(std::string(100, 'x')));
    return json::encode(json::Object{
        {"data", json::Object{{"report", json::Object{{"rows", std::move(long_rows)}, {"tags", json::Array{1, 2, 3}}}}}}});
  };

  f.answer = document_result(answer(10).c_str());
  json::Value small = f.call(t, "{}");
  EXPECT_EQ(small.find("structuredContent")->find("truncated"), nullptr) << "a small answer stays whole";

  f.answer = document_result(answer(1000).c_str());
  json::Value cut = f.call(t, "{}");
  const json::Value& structured = *cut.find("structuredContent");
  const json::Value& report = *structured.find("data")->find("report");
  EXPECT_EQ(report.find("rows")->as_array().size(), 2u);
  EXPECT_EQ(report.find("tags")->as_array().size(), 2u);
  EXPECT_EQ(json::encode(*structured.find("truncated")->find("lists")), R"(["data.report.rows","data.report.tags"])");
  EXPECT_EQ(structured.find("truncated")->find("total")->as_number(), 1000);
  EXPECT_LT(text_of(cut).size(), kUnaskedResultBytes);

  json::Value asked = f.call(t, R"({"max_rows":1000})");
  EXPECT_EQ(asked.find("structuredContent")->find("data")->find("report")->find("rows")->as_array().size(), 1000u);
}

TEST(ResultLimits, AnUnknownFieldIsAToolError) {
  Fixture f;
  Tool t = with_result_limits(f.tool(), ResultLimits{});
  f.answer = document_result(R"({"summary":{"net":1}})");
  json::Value result = f.call(t, R"({"fields":"summary.gross"})");
  EXPECT_TRUE(result.find("isError")->as_bool());
  EXPECT_EQ(text_of(result), R"(invalid_input: field "summary.gross" not found; the result has summary)");
}

}  // namespace
}  // namespace tarn::mcp
