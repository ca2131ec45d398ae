/*
 * Checks that shaping a result straight from its JSON text gives the same bytes and the same error
 * messages as shaping it from a decoded tree. from_tree parses the answer, selects fields, wraps
 * the value in a data/meta object and writes it through ShapedOutput. in_place does the same
 * through select_raw and RawShapedOutput, with a marker string holding the data slot. Each
 * selection and format runs twice: once without noted container ends and once with ends recorded
 * by a TextValidator.
 */
#include "cli/raw_output.h"

#include <gtest/gtest.h>

#include "cli/output.h"
#include "json/encode.h"
#include "json/parse.h"
#include "json/text_validator.h"

namespace tarn::cli {
namespace {

// A result shaped from its text must read exactly as one shaped from its
// decoded value: the same bytes, the same errors.
const char* const kAnswer = R"({"rows":[{"name":"a","n":1.50,"tags":["x"],"name":"a2"},
  {"name":"b,\"q\"","n":12345678901234567890,"extra":{"<k>":null},"n2":1e2},
  {"zeta":true,"n":null,"name":"caf\u00e9\ud83c"}],
  "summary":{"total":3,"list":[1,2]},"nothing":null,"scalars":[1,"two",null,[3]],"k.dot":true,
  "layouts":[{"a":1,"b":"x"},{"a":2,"c":"y\"z"},{"c":3,"a":4,"a":"5"},{"b":"é,","a":null},{"a":1,"b":"x"},
    {"ab":1,"b":2},{"a":3,"b":4},{"abc":5,"b":6},{"a\u0062":7,"b":8},{"b\\":9,"a":10},{"b\\":11,"a":12}]})";

// Carries an error as text, so one equality check compares a failure's message the same way it
// compares output bytes.
struct Shaped {
  std::string text;  // the bytes, or the error message
  bool ok;
};

Shaped from_tree(std::string_view selection, std::string_view format) {
  Result<json::Value> value = json::parse(kAnswer);
  // An empty selection keeps the whole answer, so the un-selected document is compared too.
  if (!selection.empty()) value = select_fields(std::move(*value), selection);
  if (!value) return {value.error().message(), false};
  json::Value document = json::Object{{"data", std::move(*value)}, {"meta", "<m>"}};
  // CSV and NDJSON shape only the data member, while the indented format shapes the whole wrapper;
  // RawShapedOutput::write splits the cases the same way.
  const json::Value& shown = format == "csv" || format == "ndjson" ? *document.find("data") : document;
  auto shaped = ShapedOutput::check(format, shown);
  if (!shaped) return {shaped.error().message(), false};
  StringWriter out;
  if (auto e = shaped->write(out)) return {e.message(), false};
  return {out.text(), true};
}

// With `noted`, lists are cut into pieces of about one element, written on
// several threads.
Shaped in_place(std::string_view selection, std::string_view format, const json::ContainerEnds* noted) {
  // With noted null the text is read without precomputed container ends.
  json::RawValue value(kAnswer, noted);
  if (!selection.empty()) {
    auto selected = select_raw(value, selection);
    if (!selected) return {selected.error().message(), false};
    value = *selected;
  }
  auto shaped = RawShapedOutput::check(format, value);
  if (!shaped) return {shaped.error().message(), false};
  // The data member holds only this marker, and write puts the raw value in its place. Everything
  // around it, such as the meta member, is then encoded exactly as from_tree encodes it.
  const std::string_view marker = "\x01slot\x01";
  json::Value document = json::Object{{"data", json::Value(marker)}, {"meta", "<m>"}};
  StringWriter out;
  if (auto e = shaped->write(out, document, marker)) return {e.message(), false};
  return {out.text(), true};
}

TEST(RawShapedOutput, ReadsAsTheDecodedValueDoes) {
  // Besides plain paths, the selections include negative, plus-signed, out-of-range and
  // non-numeric indexes, a path through a scalar, a missing key and a key whose name holds a dot,
  // so failures must match as well.
  const char* selections[] = {"", "rows", "rows.0", "rows.+1.name", "rows.2.name", "summary", "summary.list",
                              "scalars", "nothing", "rows.3", "rows.-1", "rows.x", "summary.total.value",
                              "missing", "k.dot", "rows.1.extra",
                              // rows whose keys change places from one row to the next
                              "layouts"};
  // The validator checks the whole answer and records where its containers end. Attaching those
  // ends to the same text makes them usable for the in-pieces runs.
  json::TextValidator validator(16, 8);
  validator.feed(kAnswer);
  ASSERT_TRUE(validator.finish());
  validator.ends().attach(kAnswer);
  const json::ContainerEnds* noted_ends = &validator.ends();
  for (const char* selection : selections) {
    for (const char* format : {"json", "csv", "ndjson"}) {
      Shaped expected = from_tree(selection, format);
      // Both runs are held to the single tree-shaped expectation, so cutting lists into pieces
      // must not change a byte.
      for (const json::ContainerEnds* noted : {static_cast<const json::ContainerEnds*>(nullptr), noted_ends}) {
        Shaped got = in_place(selection, format, noted);
        EXPECT_EQ(got.ok, expected.ok) << selection << " " << format;
        EXPECT_EQ(got.text, expected.text) << selection << " " << format << (noted ? " in pieces" : "");
      }
    }
  }
}

}  // namespace
}  // namespace tarn::cli
