// Shaping results: the document writer, field selection, CSV and NDJSON,
// and output files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::cli {

// One indented document (no HTML escaping) and a newline.
Error write_json(Writer& out, const json::Value& value);

// Narrows a value to the comma-separated dotted paths of `selection`: one
// path gives the value there, several give an object keyed by path.
Result<json::Value> select_fields(const json::Value& value, std::string_view selection);
// The same, taking the selected parts out of `value` instead of copying them.
Result<json::Value> select_fields(json::Value&& value, std::string_view selection);

// A list of objects as CSV: header of the sorted union of keys, one row per
// element. The shape is checked before anything is written.
Result<std::string> render_csv(const json::Value& value);
Error write_csv(Writer& out, const json::Value& value);

// Each element of a list as one compact, HTML-escaped line.
Result<std::string> render_ndjson(const json::Value& value);

// A result checked for its output format before any byte is written, then
// written in pieces: a large result is never held as one text. `value`
// must outlive the shaped output.
class ShapedOutput {
 public:
  // Fails, writing nothing, when `value` does not fit `format` ("csv",
  // "ndjson"; anything else is the indented, HTML-escaping document).
  static Result<ShapedOutput> check(std::string_view format, const json::Value& value);
  Error write(Writer& out) const;

 private:
  enum class Format { json, csv, ndjson };
  ShapedOutput(Format format, const json::Value& value) : format_(format), value_(&value) {}
  Format format_;
  const json::Value* value_;
  std::vector<std::string_view> columns_;  // CSV only
};

// A list index as a path segment gives it: optional sign, decimal digits,
// below `size`.
bool parse_index(std::string_view segment, std::size_t size, std::size_t& index);
// One CSV field, quoted when it must be.
void append_csv_field(std::string& out, std::string_view field);

// Creates a new file (never overwriting), mode 0600, holding `bytes`.
Error save_output(const std::string& path, std::string_view bytes);

}  // namespace tarn::cli
