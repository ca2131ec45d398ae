// Shaping a result that is still JSON text: the field selection, CSV,
// NDJSON and the indented document of output.h, read from the text in place
// (json/raw_text.h) instead of from a decoded tree, byte for byte the same
// output. A large answer then costs its own bytes and little more.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "json/raw_text.h"
#include "json/value.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::cli {

// The value at one dotted path, as select_fields finds it, with its errors.
Result<json::RawValue> select_raw(const json::RawValue& value, std::string_view path);

// A value checked for its output format before any byte is written, as
// ShapedOutput checks it. `value` must be valid JSON text that outlives
// this.
class RawShapedOutput {
 public:
  // Fails, writing nothing, when `value` does not fit `format` ("csv",
  // "ndjson"; anything else is the indented, HTML-escaping document).
  static Result<RawShapedOutput> check(std::string_view format, const json::RawValue& value);

  // CSV and NDJSON: the value itself. The document: `document` (indented,
  // HTML-escaping) with the value in place of its member `slot`, a string
  // holding `marker` that nothing else in the document holds.
  Error write(Writer& out, const json::Value& document, std::string_view marker) const;

 private:
  enum class Format { json, csv, ndjson };
  RawShapedOutput(Format format, const json::RawValue& value) : format_(format), value_(value) {}
  Error write_csv(Writer& out) const;
  Error write_ndjson(Writer& out) const;
  Error write_document(Writer& out, const json::Value& document, std::string_view marker) const;

  Format format_;
  json::RawValue value_;
  std::set<std::string, std::less<>> columns_;  // CSV only
};

}  // namespace tarn::cli
