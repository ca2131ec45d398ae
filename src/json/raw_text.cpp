/*
 * Reads a JSON text in place, without a decoded tree: it steps over whole values, walks the
 * members or elements of a container, and decodes a string only when it holds escapes or bytes of
 * 0x80 and up. RawItems moves through a container one member or element per next_expecting() call,
 * past the separator, the key, the colon and the value. RawValue's find(), size() and at() are
 * each built on such a walk. A container is stepped over by its close as noted in ContainerEnds
 * when one is given, else by counting brackets outside strings. The scans do not check syntax, so
 * they read only valid JSON correctly.
 */
#include "json/raw_text.h"

#include <cstring>

#include "json/text_scan.h"
#include "util/short_bytes.h"

namespace tarn::json {

namespace {

bool is_space_byte(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The closing quote of the string whose opening quote is at `p`.
const char* string_close(const char* p, const char* end) {
  // Each memchr finds the next quote; b then walks back over the backslashes before it. For
  // `"a\"b"` the first quote found has one backslash (odd, escaped), so the search goes on and
  // returns the quote after b.
  const char* q = p + 1;
  while (true) {
    q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)));
    // An odd run of backslashes before the quote escapes it.
    const char* b = q;
    while (b[-1] == '\\') --b;
    if ((q - b) % 2 == 0) return q;
    ++q;
  }
}

// Bytes that matter when skipping a container: quotes and brackets.
struct Structure {
  // The bracket-counting loop looks only at these bytes; every other byte is passed over one at a
  // time.
  bool stop[256];
  constexpr Structure() : stop() {
    for (char c : {'"', '[', ']', '{', '}'}) stop[static_cast<unsigned char>(c)] = true;
  }
};
constexpr Structure kStructure;

}  // namespace

const char* skip_space(const char* p, const char* end) {
  while (p < end && is_space_byte(*p)) ++p;
  return p;
}

const char* skip_value(const char* p, const char* end, const ContainerEnds* ends) {
  switch (*p) {
    // One past the closing quote.
    case '"': return string_close(p, end) + 1;
    case '[':
    case '{': {
      if (ends != nullptr) {
        if (const char* close = ends->close_of(p)) return close + 1;
      }
      // The bracket at p counts as the first, so depth returns to zero at its own close. Strings
      // are skipped whole so that brackets inside them are not counted.
      std::size_t depth = 0;
      while (true) {
        while (!kStructure.stop[static_cast<unsigned char>(*p)]) ++p;
        switch (*p) {
          case '"': p = string_close(p, end) + 1; continue;
          case '[':
          case '{': ++depth; break;
          default:
            if (--depth == 0) return p + 1;
        }
        ++p;
      }
    }
    // The lengths of true, null and false.
    case 't':
    case 'n': return p + 4;
    case 'f': return p + 5;
    default:
      while (p < end && is_number_byte(*p)) ++p;
      return p;
  }
}

// The view points into the text or into `scratch`, so it holds only while scratch is unchanged.
// Decoding non-ASCII bytes makes invalid UTF-8 read as U+FFFD, as it does in decoding.
std::string_view string_at(const char* p, const char* end, std::string& scratch) {
  const char* close = string_close(p, end);
  bool plain = true;
  for (const char* q = p + 1; q < close; ++q) {
    if (*q == '\\' || static_cast<unsigned char>(*q) >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
  decode_string(p, end, scratch);
  return scratch;
}

RawValue::RawValue(std::string_view text, const ContainerEnds* ends) : ends_(ends) {
  const char* end = text.data() + text.size();
  const char* begin = skip_space(text.data(), end);
  // Trailing space and anything after the one value are left out of text_.
  text_ = std::string_view(begin, static_cast<std::size_t>(skip_value(begin, end, ends) - begin));
}

Value::Kind RawValue::kind() const {
  switch (text_[0]) {
    case '"': return Value::Kind::string;
    case '[': return Value::Kind::array;
    case '{': return Value::Kind::object;
    case 't':
    case 'f': return Value::Kind::boolean;
    case 'n': return Value::Kind::null;
    default: return Value::Kind::number;
  }
}

std::optional<RawValue> RawValue::find(std::string_view key) const {
  std::optional<RawValue> found;
  std::string scratch;
  for (RawItems items(*this); items.next();) {
    // The walk goes on after a match, so the last of repeated keys wins.
    if (items.key(scratch) == key) found = items.value();
  }
  return found;
}

std::size_t RawValue::size() const {
  std::size_t n = 0;
  for (RawItems items(*this); items.next();) ++n;
  return n;
}

std::optional<RawValue> RawValue::at(std::size_t index) const {
  for (RawItems items(*this); items.next(); --index) {
    if (index == 0) return items.value();
  }
  return std::nullopt;
}

void RawValue::decode_string(std::string& out) const {
  const char* p = text_.data();
  json::decode_string(p, text_.data() + text_.size(), out);
}

// end_ is the closing bracket itself, which the walk treats as its stop.
RawItems::RawItems(const RawValue& container)
    : p_(container.text_.data() + 1),
      end_(container.text_.data() + container.text_.size() - 1),
      object_(container.text_[0] == '{'),
      ends_(container.ends_) {}

RawItems RawItems::members_at(const char* open, const char* text_end, const ContainerEnds* ends) {
  RawItems members(open + 1, text_end - 1, ends);
  members.object_ = true;
  return members;
}

// Empty when no starts were noted, so the list is not split; otherwise the first element's start
// is put in front.
std::vector<const char*> list_piece_starts(const char* open, const char* end, const ContainerEnds* ends) {
  std::vector<const char*> starts = ends != nullptr ? ends->element_starts(open) : std::vector<const char*>();
  if (starts.empty()) return starts;
  for (const char*& start : starts) start = skip_space(start, end);
  starts.insert(starts.begin(), skip_space(open + 1, end));
  return starts;
}

// `last` is the final byte of an element; null at the list's close or when the next element is
// `stop`.
const char* element_after(const char* last, const char* stop, const char* end) {
  const char* p = skip_space(last + 1, end);
  if (*p != ',') return nullptr;
  p = skip_space(p + 1, end);
  return p == stop ? nullptr : p;
}

bool quotes_exactly(const char* p, const char* end, std::string_view text) {
  const std::size_t n = text.size();
  // At least n + 2 bytes are needed: the two quotes and the text.
  return static_cast<std::size_t>(end - p) > n + 1 && p[n + 1] == '"' && same_bytes(p + 1, text.data(), n);
}

bool RawItems::next_expecting(const std::string* expected) {
  const char* p = skip_space(p_, end_);
  if (p < end_ && *p == ',') p = skip_space(p + 1, end_);
  // Read without its end known, a container ends at its close.
  if (p >= end_ || *p == '}' || *p == ']') {
    p_ = p;
    return false;
  }
  if (object_) {
    key_ = p;
    // A key equal byte for byte to the expected one needs no scan.
    recognised_ = expected != nullptr && quotes_exactly(p, end_, *expected);
    if (recognised_) {
      key_end_ = p + expected->size() + 2;
      key_as_is_ = true;
    } else {
      // Its end and whether it reads as it stands, in one look.
      const StringScan scan = scan_string(p, end_, false);
      key_end_ = scan.after;
      key_as_is_ = scan.as_is && !scan.escaped;
    }
    p = skip_space(key_end_, end_);
    p = skip_space(p + 1, end_);  // past the colon
  }
  value_ = p;
  // end_ + 1 keeps the close inside the range that is scanned.
  value_end_ = skip_value(p, end_ + 1, ends_);
  p_ = value_end_;
  return true;
}

std::string_view RawItems::key(std::string& scratch) const {
  if (key_as_is_) return std::string_view(key_ + 1, static_cast<std::size_t>(key_end_ - key_ - 2));
  const char* p = key_;
  json::decode_string(p, key_end_, scratch);
  return scratch;
}

}  // namespace tarn::json
