// Runs the chart script fixtures (src/charts/testdata/*.json, format in its
// README.md) through the real chart module: the same scripts, prelude and
// expressions that `tarn charts` uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "charts/host.h"
#include "charts/script_engine.h"
#include "json/encode.h"
#include "json/parse.h"

namespace tarn::charts {
namespace {

namespace fs = std::filesystem;

// Only .json files directly inside TARN_CHART_FIXTURES are listed. Sorting keeps test order and
// names stable. The error_code overload turns a missing directory into an empty list instead of an
// exception, and the Found test then reports the skip.
std::vector<std::string> fixture_files() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(TARN_CHART_FIXTURES, error)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Reads the whole file as bytes. An unreadable path yields an empty string, which then reaches the
// parse assertion.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Relative tolerance of 1e-9, with a floor of 1 on the scale. So near zero it acts as an absolute
// bound: 0 and 5e-10 match. For expected 1e6, a difference up to 1e-3 passes.
bool numbers_match(double expected, double actual) {
  double scale = std::max({1.0, std::fabs(expected), std::fabs(actual)});
  return std::fabs(expected - actual) <= 1e-9 * scale;
}

// Empty when `actual` matches `expected`, else where and how it differs.
std::optional<std::string> mismatch(const json::Value& expected, const json::Value& actual, const std::string& path) {
  // Every message names the dotted path and both values encoded as JSON, so a failure shows what
  // was seen where.
  auto differs = [&](const std::string& what) {
    return path + ": " + what + " (expected " + json::encode(expected) + ", got " + json::encode(actual) + ")";
  };
  if (expected.is_object()) {
    if (!actual.is_object()) return differs("not an object");
    // Only the keys listed in expected are checked, and extra keys in actual are ignored, so a
    // fixture can pin part of a result. The first difference found ends the walk.
    for (const auto& member : expected.as_object()) {
      const json::Value* value = actual.find(member.key());
      std::string where = path + "." + std::string(member.key());
      if (value == nullptr) return where + ": missing";
      if (auto m = mismatch(member.value, *value, where)) return m;
    }
    return std::nullopt;
  }
  if (expected.is_array()) {
    if (!actual.is_array()) return differs("not a list");
    const auto& want = expected.as_array();
    const auto& got = actual.as_array();
    // Lists must match in length and then element by element, with indexes joining the path, for
    // example "result.series.0".
    if (want.size() != got.size()) return differs("lengths differ");
    for (size_t i = 0; i < want.size(); ++i) {
      if (auto m = mismatch(want[i], got[i], path + "." + std::to_string(i))) return m;
    }
    return std::nullopt;
  }
  if (expected.is_number()) {
    // Numbers go through numbers_match. Strings, booleans and null need exact equality.
    if (!actual.is_number() || !numbers_match(expected.as_number(), actual.as_number())) return differs("differs");
    return std::nullopt;
  }
  if (expected != actual) return differs("differs");
  return std::nullopt;
}

// Whether the dotted path (object keys, list indexes) leads to a value.
bool exists(const json::Value& root, std::string_view path) {
  const json::Value* at = &root;
  while (!path.empty()) {
    auto dot = path.find('.');
    std::string_view step = path.substr(0, dot);
    // When there is no dot, find gives npos, step takes the whole rest and the loop ends.
    // "series.0.label" steps into key series, then index 0, then key label.
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    if (at->is_object()) {
      at = at->find(step);
    } else if (at->is_array() && !step.empty() &&
               std::all_of(step.begin(), step.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // Only all-digit steps reach here, so stoul sees no sign or letters. An index past the end
      // counts as absent.
      size_t index = std::stoul(std::string(step));
      at = index < at->as_array().size() ? &at->as_array()[index] : nullptr;
    } else {
      at = nullptr;
    }
    if (at == nullptr) return false;
  }
  return true;
}

Options case_options(const json::Value& c) {
  Options options;
  // An absent key leaves the option as an empty string.
  options.from = std::string(c.find("from") ? c.find("from")->string_or() : "");
  options.to = std::string(c.find("to") ? c.find("to")->string_or() : "");
  options.granularity = std::string(c.find("granularity") ? c.find("granularity")->string_or() : "");
  if (const json::Value* settings = c.find("settings"); settings != nullptr && settings->is_object()) {
    // settings stays unset unless the case gives an object; even an empty object makes it present.
    // A non-string value is passed as its JSON encoding, so 7 becomes "7".
    options.settings.emplace();
    for (const auto& member : settings->as_object()) {
      (*options.settings)[std::string(member.key())] =
          member.value.is_string() ? std::string(member.value.as_string()) : json::encode(member.value);
    }
  }
  return options;
}

Result<std::string> run_case(const Engine& engine, const json::Value& c) {
  // The charts command gives each model 10 seconds.
  auto ctx = Context::with_timeout(Context::background(), std::chrono::seconds(10));
  Options options = case_options(c);
  if (const json::Value* chart = c.find("chart")) {
    std::string payload;
    // payloadText is passed verbatim, so a fixture can send text that is not valid JSON. Otherwise
    // the payload is encoded, and a default-constructed json::Value is encoded when none is given.
    if (const json::Value* text = c.find("payloadText")) {
      payload = std::string(text->string_or());
    } else {
      payload = json::encode(c.find("payload") ? *c.find("payload") : json::Value());
    }
    return Build(engine, ctx, chart->string_or(), payload, options.from, options.to, options.granularity,
                 options.settings);
  }
  // The extra parentheses make the fixture text a single expression, such as an object literal.
  // JSON.stringify brings the result back as JSON text for the checks. The assertion in the test
  // guarantees expression exists whenever chart does not.
  std::string expression = "JSON.stringify((" + std::string(c.find("expression")->string_or()) + "))";
  return engine.evaluate(ctx, encode_options(options), {}, expression);
}

class ChartFixtures : public testing::TestWithParam<std::string> {};

TEST_P(ChartFixtures, EveryCasePasses) {
  // Found the way tarn finds it: beside the executable.
  auto engine = module_engine();
  // If the module cannot be loaded, every fixture file fails here before any case runs.
  ASSERT_TRUE(engine) << engine.error().message();
  auto table = json::parse(read_file(GetParam()));
  ASSERT_TRUE(table) << GetParam() << ": " << table.error().message();
  const json::Value* cases = table->find("cases");
  ASSERT_TRUE(cases != nullptr && cases->is_array()) << GetParam() << ": no list of cases";

  for (const auto& c : cases->as_array()) {
    std::string name(c.find("name") ? c.find("name")->string_or() : "");
    SCOPED_TRACE(name);
    ASSERT_TRUE(c.find("chart") != nullptr || c.find("expression") != nullptr) << "neither chart nor expression";

    auto result = run_case(**engine, c);
    // A case with error must fail, and its message must contain the given text; such a case gets
    // no further checks.
    if (const json::Value* error = c.find("error")) {
      ASSERT_FALSE(result) << "succeeded with " << *result;
      EXPECT_NE(result.error().message().find(error->string_or()), std::string::npos)
          << "error \"" << result.error().message() << "\" does not contain \"" << error->string_or() << "\"";
      continue;
    }
    ASSERT_TRUE(result) << result.error().message();
    auto value = json::parse(*result);
    ASSERT_TRUE(value) << "not JSON: " << *result;
    if (const json::Value* expected = c.find("expect")) {
      // Differences are reported from the root "result", for example "result.title: differs".
      auto m = mismatch(*expected, *value, "result");
      EXPECT_FALSE(m) << *m;
    }
    // Each path listed under absent must not lead to a value in the result.
    if (const json::Value* absent = c.find("absent"); absent != nullptr && absent->is_array()) {
      for (const auto& path : absent->as_array()) {
        EXPECT_FALSE(exists(*value, path.string_or())) << path.string_or() << " is present";
      }
    }
  }
}

// A test name built from the file stem, with every non-alphanumeric byte turned into "_", so
// "line-chart.json" becomes "line_chart".
std::string file_test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ChartFixtures, testing::ValuesIn(fixture_files()), file_test_name);
// With no fixture files the suite has no instances; this keeps gtest from failing on that, and
// Found reports the skip.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ChartFixtures);

TEST(ChartFixtureFiles, Found) {
  if (fixture_files().empty()) GTEST_SKIP() << "no chart fixtures in " << TARN_CHART_FIXTURES;
}

}  // namespace
}  // namespace tarn::charts
