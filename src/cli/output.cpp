#include "cli/output.h"

#include <charconv>
#include <set>

#include "json/encode.h"
#include "util/files.h"
#include "util/quote.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tarn::cli {

Error write_json(Writer& out, const json::Value& value) { return out.write(json::indented(value)); }

namespace {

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

Result<json::Value> select_path(const json::Value& root, const std::string& path) {
  const json::Value* current = &root;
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
  return *current;
}

}  // namespace

Result<json::Value> select_fields(const json::Value& value, std::string_view selection) {
  std::vector<std::string> paths = split(selection, ",");
  if (paths.size() == 1) return select_path(value, paths[0]);
  json::Object out;
  for (const std::string& path : paths) {
    auto selected = select_path(value, path);
    if (!selected) return selected.error();
    out.set(path, std::move(*selected));
  }
  return json::Value(std::move(out));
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

void append_csv_field(std::string& out, std::string_view field) {
  if (!csv_needs_quotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

Result<std::string> render_csv(const json::Value& value) {
  if (!value.is_array()) return Error::plain("CSV requires an array; select it with --fields <array path>");
  const json::Array& rows = value.as_array();
  std::set<std::string_view> column_set;
  for (const json::Value& row : rows) {
    if (!row.is_object()) return Error::plain("CSV requires an array of objects");
    for (const json::Member& m : row.as_object()) column_set.insert(m.key());
  }
  std::vector<std::string_view> columns(column_set.begin(), column_set.end());
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    append_csv_field(out, columns[i]);
  }
  out += '\n';
  std::string cell;
  for (const json::Value& row : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += ',';
      const json::Value* v = row.find(columns[i]);
      if (v == nullptr || v->is_null()) continue;
      if (v->is_string()) {
        append_csv_field(out, v->as_string());
      } else {
        cell.clear();
        json::encode(cell, *v, {false, true, false});
        append_csv_field(out, cell);
      }
    }
    out += '\n';
  }
  return out;
}

Error write_csv(Writer& out, const json::Value& value) {
  auto text = render_csv(value);
  if (!text) return text.error();
  return out.write(*text);
}

Result<std::string> render_ndjson(const json::Value& value) {
  if (!value.is_array()) return Error::plain("NDJSON requires an array; select it with --fields <array path>");
  std::string out;
  for (const json::Value& element : value.as_array()) json::encode(out, element, {false, true, true});
  return out;
}

Error save_output(const std::string& path, std::string_view bytes) { return create_new_file(path, bytes); }

}  // namespace tarn::cli
