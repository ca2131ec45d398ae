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
