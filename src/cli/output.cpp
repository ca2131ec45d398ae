#include "cli/output.h"

#include <charconv>
#include <set>

#include "json/document_writer.h"
#include "json/encode.h"
#include "util/files.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/utf8.h"
#include "util/try.h"

namespace tarn::cli {

Error write_json(Writer& out, const json::Value& value) { return json::write_document(out, value, {true, false, true}); }

// A list index: optional sign, decimal digits, within the list.
bool parse_index(std::string_view segment, std::size_t size, std::size_t& index) {
  std::string_view digits = segment;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  long long n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (negative) n = -n;
  if (n < 0 || static_cast<unsigned long long>(n) >= size) return false;
  index = static_cast<std::size_t>(n);
  return true;
}

namespace {

template <class V>
Result<V*> find_path(V& root, const std::string& path) {
  V* current = &root;
  for (const std::string& segment : split(path, ".")) {
    if (current->is_object()) {
      current = current->find(segment);
      if (current == nullptr) return Error::plain("field " + quote(path) + " not found");
    } else if (current->is_array()) {
      std::size_t index = 0;
      if (!parse_index(segment, current->as_array().size(), index)) {
        return Error::plain("invalid array field " + quote(path));
      }
      current = &current->as_array()[index];
    } else {
      return Error::plain("field " + quote(path) + " not found");
    }
  }
  return current;
}

Result<json::Value> select_path(const json::Value& root, const std::string& path) {
  TRY_ASSIGN(auto found, find_path(root, path));
  return *found;
}

}  // namespace

Result<json::Value> select_fields(const json::Value& value, std::string_view selection) {
  std::vector<std::string> paths = split(selection, ",");
  if (paths.size() == 1) return select_path(value, paths[0]);
  json::Object out;
  for (const std::string& path : paths) {
    TRY_ASSIGN(auto selected, select_path(value, path));
    out.set(path, std::move(selected));
  }
  return json::Value(std::move(out));
}

Result<json::Value> select_fields(json::Value&& value, std::string_view selection) {
  if (selection.find(',') != std::string_view::npos) return select_fields(static_cast<const json::Value&>(value), selection);
  TRY_ASSIGN(auto found, find_path(value, std::string(selection)));
  return std::move(*found);
}

namespace {

bool csv_needs_quotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  for (char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  char32_t first = 0;
  utf8::decode(field, first);
  return is_unicode_space(first);
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  if (!csv_needs_quotes(field)) {
    out += field;
    return;
  }
  // Written in one pass into room for the worst case, each quote doubled:
  // cells holding JSON are mostly quotes.
  const std::size_t at = out.size();
  out.resize(at + field.size() * 2 + 2);
  char* to = out.data() + at;
  *to++ = '"';
  for (const char c : field) {
    *to++ = c;
    if (c == '"') *to++ = '"';
  }
  *to++ = '"';
  out.resize(static_cast<std::size_t>(to - out.data()));
}

namespace {

// Checks the shape and returns the sorted columns.
Result<std::vector<std::string_view>> csv_columns(const json::Value& value) {
  if (!value.is_array()) return Error::plain("CSV requires an array; select it with --fields <array path>");
  std::set<std::string_view> column_set;
  for (const json::Value& row : value.as_array()) {
    if (!row.is_object()) return Error::plain("CSV requires an array of objects");
    for (const json::Member& m : row.as_object()) column_set.insert(m.key());
  }
  return std::vector<std::string_view>(column_set.begin(), column_set.end());
}

void append_csv_row(std::string& out, const json::Value& row, const std::vector<std::string_view>& columns,
                    std::string& cell) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    const json::Value* v = row.find(columns[i]);
    if (v == nullptr || v->is_null()) continue;
    if (v->is_string()) {
      append_csv_field(out, v->as_string());
    } else if (v->is_number()) {
      json::append_number(out, v->as_number());  // never needs quotes
    } else {
      cell.clear();
      json::encode(cell, *v, {false, true, false});
      append_csv_field(out, cell);
    }
  }
  out += '\n';
}

void append_csv_header(std::string& out, const std::vector<std::string_view>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    append_csv_field(out, columns[i]);
  }
  out += '\n';
}

}  // namespace

Result<std::string> render_csv(const json::Value& value) {
  TRY_ASSIGN(auto columns, csv_columns(value));
  std::string out;
  std::string cell;
  append_csv_header(out, columns);
  for (const json::Value& row : value.as_array()) append_csv_row(out, row, columns, cell);
  return out;
}

namespace {

constexpr std::size_t kWriteChunk = 256 * 1024;

Error write_csv_rows(Writer& out, const json::Value& value, const std::vector<std::string_view>& columns) {
  std::string buffer;
  std::string cell;
  append_csv_header(buffer, columns);
  for (const json::Value& row : value.as_array()) {
    append_csv_row(buffer, row, columns, cell);
    if (buffer.size() >= kWriteChunk) {
      if (auto err = out.write(buffer)) return err;
      buffer.clear();
    }
  }
  return out.write(buffer);
}

Error check_ndjson(const json::Value& value) {
  if (!value.is_array()) return Error::plain("NDJSON requires an array; select it with --fields <array path>");
  return {};
}

Error write_ndjson_lines(Writer& out, const json::Value& value) {
  std::string buffer;
  for (const json::Value& element : value.as_array()) {
    json::encode(buffer, element, {false, true, true});
    if (buffer.size() >= kWriteChunk) {
      if (auto err = out.write(buffer)) return err;
      buffer.clear();
    }
  }
  if (buffer.empty()) return {};
  return out.write(buffer);
}

}  // namespace

Error write_csv(Writer& out, const json::Value& value) {
  TRY_ASSIGN(auto columns, csv_columns(value));
  return write_csv_rows(out, value, columns);
}

Result<std::string> render_ndjson(const json::Value& value) {
  if (auto err = check_ndjson(value)) return err;
  std::string out;
  for (const json::Value& element : value.as_array()) json::encode(out, element, {false, true, true});
  return out;
}

Result<ShapedOutput> ShapedOutput::check(std::string_view format, const json::Value& value) {
  if (format == "csv") {
    TRY_ASSIGN(auto columns, csv_columns(value));
    ShapedOutput shaped(Format::csv, value);
    shaped.columns_ = std::move(columns);
    return shaped;
  }
  if (format == "ndjson") {
    if (auto err = check_ndjson(value)) return err;
    return ShapedOutput(Format::ndjson, value);
  }
  return ShapedOutput(Format::json, value);
}

Error ShapedOutput::write(Writer& out) const {
  switch (format_) {
    case Format::csv:
      return write_csv_rows(out, *value_, columns_);
    case Format::ndjson:
      return write_ndjson_lines(out, *value_);
    case Format::json:
      break;
  }
  return json::write_document(out, *value_, {true, true, true});
}

Error save_output(const std::string& path, std::string_view bytes) { return create_new_file(path, bytes); }

}  // namespace tarn::cli
