#include "cli/raw_output.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cli/output.h"
#include "json/encode.h"
#include "json/raw_encode.h"
#include "json/text_scan.h"
#include "util/pieces_in_order.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::cli {

namespace {

// Printable ASCII but the comma, the quote and the backslash: a string of
// these alone, not starting with a space, is its own decoded text and its
// own CSV field.
struct PlainCsvBytes {
  bool plain[256];
  constexpr PlainCsvBytes() : plain() {
    for (int c = 0x20; c < 0x7f; ++c) plain[c] = c != ',' && c != '"' && c != '\\';
  }
};
constexpr PlainCsvBytes kPlainCsv;

bool is_plain_csv(std::string_view text) {
  if (!text.empty() && text[0] == ' ') return false;
  for (const char c : text) {
    if (!kPlainCsv.plain[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// `nested` writes lists and objects compactly into `scratch`; one for all
// cells, so that its room is made once.
void append_raw_cell(std::string& out, const json::RawValue& v, std::string& scratch, json::RawEncoder& nested) {
  switch (v.kind()) {
    case json::Value::Kind::null: return;
    case json::Value::Kind::string: {
      const std::string_view quoted = v.text();
      const std::string_view inside = quoted.substr(1, quoted.size() - 2);
      if (is_plain_csv(inside)) {
        out += inside;  // needs no quotes (most cells)
        return;
      }
      // Without escapes, and valid UTF-8, the decoded text is the text
      // between the quotes.
      const json::StringScan scan = json::scan_string(quoted.data(), quoted.data() + quoted.size(), false);
      if (scan.as_is && !scan.escaped) {
        append_csv_field(out, inside);
        return;
      }
      v.decode_string(scratch);
      append_csv_field(out, scratch);
      return;
    }
    case json::Value::Kind::number: {
      const std::string_view token = v.text();
      if (const std::string_view digits = json::as_written_digits(token); !digits.empty()) {
        out += digits;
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

using ColumnSet = std::set<std::string, std::less<>>;

// The rows of a list from the one at `first` up to the one at `stop` (null:
// to the list's close), each read once, member by member.
struct RowRange {
  const char* first;
  const char* stop;
  const char* end;  // of the whole text
  const json::ContainerEnds* ends;
};

// Where the pieces of a list begin: where its noted element starts cut it,
// else at its first element, one piece; none when it is empty.
std::vector<const char*> piece_starts(const json::RawValue& list) {
  const char* open = list.text().data();
  const char* end = open + list.text().size();
  std::vector<const char*> starts = json::list_piece_starts(open, end, list.ends());
  if (starts.empty()) {
    const char* first = json::skip_space(open + 1, end);
    if (*first != ']') starts.push_back(first);
  }
  return starts;
}

// A list's rows in its pieces.
std::vector<RowRange> row_pieces(const json::RawValue& list) {
  const char* end = list.text().data() + list.text().size();
  const std::vector<const char*> starts = piece_starts(list);
  std::vector<RowRange> pieces;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    pieces.push_back(RowRange{starts[i], i + 1 < starts.size() ? starts[i + 1] : nullptr, end, list.ends()});
  }
  return pieces;
}

// The keys of the last row read, by place, and the column of each.
class KeyLayout {
 public:
  // The last row held `key` in `place`.
  bool holds(std::size_t place, std::string_view key) const {
    return place < places_.size() && places_[place].key == key;
  }
  std::size_t column(std::size_t place) const { return places_[place].column; }
  // The key to expect in `place` of the next row (RawItems::next_expecting),
  // or null.
  const std::string* expected(std::size_t place) const {
    return place < places_.size() && places_[place].as_is ? &places_[place].key : nullptr;
  }
  void set(std::size_t place, std::string_view key, bool as_is, std::size_t column) {
    if (place >= places_.size()) places_.resize(place + 1);
    places_[place] = Place{std::string(key), as_is, column};
  }

 private:
  struct Place {
    std::string key;
    bool as_is;  // the key's text is its decoded text
    std::size_t column;
  };
  std::vector<Place> places_;
};

// Adds the keys of the rows in `rows` to `columns`; false when a row is not
// an object.
bool gather_columns(const RowRange& rows, ColumnSet& columns) {
  std::string scratch;
  // Rows mostly repeat the keys of the row before in the same places,
  // which are columns already: those are recognised, not looked up.
  KeyLayout previous;
  for (const char* row = rows.first; row != nullptr;) {
    if (*row != '{') return false;
    json::RawItems members = json::RawItems::members_at(row, rows.end, rows.ends);
    for (std::size_t place = 0; members.next_expecting(previous.expected(place)); ++place) {
      if (members.recognised()) continue;
      const std::string_view key = members.key(scratch);
      if (previous.holds(place, key)) continue;
      if (columns.find(key) == columns.end()) columns.emplace(key);
      previous.set(place, key, members.key_as_is(), 0);  // columns are not known yet
    }
    row = json::element_after(members.close(), rows.stop, rows.end);
  }
  return true;
}

// Writes the rows of a CSV document under the columns it was made with.
class CsvRows {
 public:
  explicit CsvRows(const ColumnSet& columns)
      : columns_(columns.begin(), columns.end()), cells_(columns.size()), nested_(scratch_, {false, true, false}) {}

  // Writes the row whose opening brace is at `row`; returns its close.
  const char* append(std::string& out, const char* row, const char* end, const json::ContainerEnds* ends) {
    std::fill(cells_.begin(), cells_.end(), std::nullopt);
    json::RawItems members = json::RawItems::members_at(row, end, ends);
    // In text order, so that of repeated keys the last one counts, as
    // decoding keeps it.
    for (std::size_t place = 0; members.next_expecting(layout_.expected(place)); ++place) {
      const std::size_t column = members.recognised() ? layout_.column(place) : column_of(place, members);
      if (column < cells_.size()) cells_[column] = members.value();
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (i > 0) out += ',';
      if (cells_[i]) append_raw_cell(out, *cells_[i], scratch_, nested_);
    }
    out += '\n';
    return members.close();
  }

 private:
  // Where the member in `place` of a row goes, its key not recognised from
  // the row before (rows mostly hold the keys of the row before in the same
  // places); its column is looked up when the key changed.
  std::size_t column_of(std::size_t place, const json::RawItems& member) {
    const std::string_view key = member.key(scratch_);
    if (layout_.holds(place, key)) return layout_.column(place);
    const auto found = std::lower_bound(columns_.begin(), columns_.end(), key);
    // Every key is a column: the columns were gathered from these rows.
    const std::size_t column = found != columns_.end() && *found == key
                                   ? static_cast<std::size_t>(found - columns_.begin())
                                   : columns_.size();
    layout_.set(place, key, member.key_as_is(), column);
    return column;
  }

  std::vector<std::string_view> columns_;  // sorted, of the column set
  std::vector<std::optional<json::RawValue>> cells_;  // of the current row, by column
  KeyLayout layout_;  // the last row's keys and their columns
  std::string scratch_;
  json::RawEncoder nested_;
};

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
    // The keys of each piece of a long list on several threads, then together.
    const std::vector<RowRange> pieces = row_pieces(value);
    std::vector<ColumnSet> found(pieces.size());
    std::vector<char> objects_only(pieces.size(), 1);
    make_all(pieces.size(), [&](std::size_t i) { objects_only[i] = gather_columns(pieces[i], found[i]); });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (objects_only[i] == 0) return Error::plain("CSV requires an array of objects");
      shaped.columns_.merge(found[i]);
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
  if (auto err = out.write(buffer)) return err;
  // The pieces of a long list on several threads, a row writer for each.
  const std::vector<RowRange> pieces = row_pieces(value_);
  PerWorker<CsvRows> writers;
  return make_and_write_in_order(
      pieces.size(),
      [&](std::size_t i, std::size_t worker, std::string& text) {
        CsvRows& writer = writers.get(worker, columns_);
        const RowRange& rows = pieces[i];
        for (const char* row = rows.first; row != nullptr;) {
          row = json::element_after(writer.append(text, row, rows.end, rows.ends), rows.stop, rows.end);
        }
      },
      [&](std::string_view text) { return out.write(text); });
}

Error RawShapedOutput::write_ndjson(Writer& out) const {
  const char* end = value_.text().data() + value_.text().size();
  // The pieces of a long list on several threads, an encoder for each.
  const std::vector<const char*> starts = piece_starts(value_);
  PerWorker<json::RawEncoder> encoders;
  return make_and_write_in_order(
      starts.size(),
      [&](std::size_t i, std::size_t worker, std::string& text) {
        json::RawEncoder& encoder = encoders.get(worker, text, json::EncodeOptions{false, true, false});
        encoder.output_to(text);
        encoder.lines(starts[i], i + 1 < starts.size() ? starts[i + 1] : nullptr, end, value_.ends());
      },
      [&](std::string_view text) { return out.write(text); });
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
