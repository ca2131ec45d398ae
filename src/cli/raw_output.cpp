#include "cli/raw_output.h"

#include <deque>
#include <vector>

#include "cli/output.h"
#include "json/encode.h"
#include "json/raw_encode.h"
#include "json/text_scan.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::cli {

namespace {

constexpr std::size_t kRawWriteChunk = 256 * 1024;

// A member of a CSV row: its decoded key and value.
struct RowMember {
  std::string_view key;
  json::RawValue value;
};

// `nested` writes lists and objects compactly into `scratch`; one for all
// cells, so that its room is made once.
void append_raw_cell(std::string& out, const json::RawValue& v, std::string& scratch, json::RawEncoder& nested) {
  switch (v.kind()) {
    case json::Value::Kind::null: return;
    case json::Value::Kind::string:
      v.decode_string(scratch);
      append_csv_field(out, scratch);
      return;
    case json::Value::Kind::number: {
      const std::string_view token = v.text();
      if (json::is_short_integer(token)) {
        out += token;
        return;
      }
      double n = 0;
      json::number_value(token, n);
      json::append_number(out, n);  // never needs quotes
      return;
    }
    default: {
      scratch.clear();
      nested.value(v);
      append_csv_field(out, scratch);
    }
  }
}

}  // namespace

Result<json::RawValue> select_raw(const json::RawValue& value, std::string_view path) {
  json::RawValue current = value;
  const std::string whole(path);
  for (const std::string& segment : split(whole, ".")) {
    if (current.is_object()) {
      auto member = current.find(segment);
      if (!member) return Error::plain("field " + quote(whole) + " not found");
      current = *member;
    } else if (current.is_array()) {
      std::size_t index = 0;
      if (!parse_index(segment, current.size(), index)) return Error::plain("invalid array field " + quote(whole));
      current = *current.at(index);
    } else {
      return Error::plain("field " + quote(whole) + " not found");
    }
  }
  return current;
}

Result<RawShapedOutput> RawShapedOutput::check(std::string_view format, const json::RawValue& value) {
  if (format == "csv") {
    if (!value.is_array()) return Error::plain("CSV requires an array; select it with --fields <array path>");
    RawShapedOutput shaped(Format::csv, value);
    std::string scratch;
    // Rows mostly repeat the keys of the row before in the same places,
    // which are columns already: those are not looked up.
    std::vector<std::string> previous;
    for (json::RawItems rows(value); rows.next();) {
      json::RawValue row = rows.value();
      if (!row.is_object()) return Error::plain("CSV requires an array of objects");
      std::size_t place = 0;
      for (json::RawItems members(row); members.next(); ++place) {
        std::string_view key = members.key(scratch);
        if (place < previous.size() && previous[place] == key) continue;
        if (shaped.columns_.find(key) == shaped.columns_.end()) shaped.columns_.emplace(key);
        if (place < previous.size()) {
          previous[place] = key;
        } else {
          previous.emplace_back(key);
        }
      }
    }
    return shaped;
  }
  if (format == "ndjson") {
    if (!value.is_array()) return Error::plain("NDJSON requires an array; select it with --fields <array path>");
    return RawShapedOutput(Format::ndjson, value);
  }
  return RawShapedOutput(Format::json, value);
}

Error RawShapedOutput::write(Writer& out, const json::Value& document, std::string_view marker) const {
  switch (format_) {
    case Format::csv: return write_csv(out);
    case Format::ndjson: return write_ndjson(out);
    case Format::json: break;
  }
  return write_document(out, document, marker);
}

Error RawShapedOutput::write_csv(Writer& out) const {
  std::string buffer;
  bool first = true;
  for (const std::string& column : columns_) {
    if (!first) buffer += ',';
    first = false;
    append_csv_field(buffer, column);
  }
  buffer += '\n';
  std::vector<RowMember> cells;
  std::deque<std::string> keys;  // decoded keys of the current row (they stay put)
  std::string scratch;
  json::RawEncoder nested(scratch, {false, true, false});
  for (json::RawItems rows(value_); rows.next();) {
    cells.clear();
    keys.clear();
    for (json::RawItems members(rows.value()); members.next();) {
      std::string_view key = members.key(scratch);
      if (key.data() == scratch.data()) {
        keys.push_back(scratch);
        key = keys.back();
      }
      cells.push_back(RowMember{key, members.value()});
    }
    // Sorted by key, repeated keys in their order (the last one counts, as
    // decoding keeps it). Rows are short: an insertion sort.
    for (std::size_t i = 1; i < cells.size(); ++i) {
      RowMember moving = cells[i];
      std::size_t j = i;
      for (; j > 0 && moving.key < cells[j - 1].key; --j) cells[j] = cells[j - 1];
      cells[j] = moving;
    }
    auto cell = cells.begin();
    first = true;
    for (const std::string& column : columns_) {
      if (!first) buffer += ',';
      first = false;
      while (cell != cells.end() && cell->key < column) ++cell;
      const RowMember* found = nullptr;
      while (cell != cells.end() && cell->key == column) found = &*cell++;
      if (found != nullptr) append_raw_cell(buffer, found->value, scratch, nested);
    }
    buffer += '\n';
    if (buffer.size() >= kRawWriteChunk) {
      if (auto err = out.write(buffer)) return err;
      buffer.clear();
    }
  }
  return out.write(buffer);
}

Error RawShapedOutput::write_ndjson(Writer& out) const {
  std::string buffer;
  json::RawEncoder encoder(buffer, {false, true, false}, &out);
  for (json::RawItems elements(value_); elements.next();) {
    encoder.value(elements.value());
    buffer += '\n';
    encoder.flush_when_full();
  }
  return encoder.finish();
}

Error RawShapedOutput::write_document(Writer& out, const json::Value& document, std::string_view marker) const {
  std::string text = json::encode(document, {true, true, true});
  std::string slot;
  json::append_string(slot, marker, true);
  const std::size_t at = text.find(slot);
  std::string buffer = text.substr(0, at);
  json::RawEncoder encoder(buffer, {true, true, false}, &out);
  // The slot is a member of the document's top level.
  encoder.value(value_, 1);
  buffer.append(text, at + slot.size());
  return encoder.finish();
}

}  // namespace tarn::cli
