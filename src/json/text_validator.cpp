#include "json/text_validator.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/text_scan.h"

namespace tarn::json {

namespace {

// Deeper input is refused, as the decoder refuses it.
constexpr std::size_t kDeepestNesting = 10000;

// Blanks between tokens: one load and a test instead of a chain of
// comparisons, on every byte of the answer (number bytes likewise, with
// text_scan.h's table).
struct BlankBytes {
  bool in[256];
  constexpr BlankBytes() : in() {
    for (char c : {' ', '\n', '\r', '\t'}) in[static_cast<unsigned char>(c)] = true;
  }
};
constexpr BlankBytes kBlankBytes;

bool is_blank_byte(char c) { return kBlankBytes.in[static_cast<unsigned char>(c)]; }

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

// Bytes that end a run of plain string content: the closing quote, a
// backslash and the control characters, which JSON refuses raw.
struct StringStops {
  bool stop[256];
  constexpr StringStops() : stop() {
    for (int c = 0; c < 0x20; ++c) stop[c] = true;
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr StringStops kStringStops;

#if defined(__SSE2__)
// The stops among the sixteen bytes at `p`, a bit for each.
unsigned stops_in_16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i last_control = _mm_set1_epi8(0x1f);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
  const __m128i stops = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))), control);
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
#endif

// The first stop at or after `p`, or `end`. Most of a large answer is
// string content: it is looked at sixteen bytes at a time.
const char* string_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    if (const unsigned mask = stops_in_16(p); mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && !kStringStops.stop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The string stops of a text 64 bytes at a time, as bits: a large answer
// is mostly short strings close together, and finding the end of each from
// bits already made is shorter than looking at its bytes again.
class StringStopBits {
 public:
  // The first stop at or after `p`, or `end`.
  const char* next(const char* p, const char* end) {
#if defined(__SSE2__)
    while (true) {
      const std::uintptr_t into = reinterpret_cast<std::uintptr_t>(p) - block_;
      if (into < 64) {
        const std::uint64_t later = bits_ >> into;
        if (later != 0) return p + __builtin_ctzll(later);
        p += 64 - into;
      }
      if (end - p < 64) return string_stop(p, end);
      block_ = reinterpret_cast<std::uintptr_t>(p);
      bits_ = stops_of(p);
    }
#else
    return string_stop(p, end);
#endif
  }

 private:
#if defined(__SSE2__)
  static std::uint64_t stops_of(const char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint64_t>(stops_in_16(p + 16 * i)) << (16 * i);
    return bits;
  }
#endif

  std::uintptr_t block_ = 0;  // where the 64 bytes `bits_` describes begin (none yet: 0)
  std::uint64_t bits_ = 0;
};

// What may follow a backslash, but for the u of \\uXXXX.
bool is_escaped_byte(char c) {
  return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
}

bool is_hex_byte(char c) { return is_digit_byte(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? and nothing else;
// `exponent` tells whether it has one.
bool number_grammar(std::string_view t, bool& exponent) {
  const char* p = t.data();
  const char* const end = p + t.size();
  auto digits = [&] {
    const char* from = p;
    while (p < end && is_digit_byte(*p)) ++p;
    return p > from;
  };
  exponent = false;
  if (p < end && *p == '-') ++p;
  if (p < end && *p == '0') {
    ++p;
  } else if (!digits()) {
    return false;
  }
  if (p < end && *p == '.') {
    ++p;
    if (!digits()) return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    exponent = true;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!digits()) return false;
  }
  return p == end;
}

}  // namespace

void TextValidator::feed(std::string_view piece) {
  const char* const begin = piece.data();
  const char* p = begin;
  const char* end = p + piece.size();
  // The switch takes up what the previous piece cut; run() does the rest.
  while (p < end && state_ != State::failed) {
    switch (state_) {
      case State::escape: {
        const char c = *p++;
        if (c == 'u') {
          hex_left_ = 4;
          state_ = State::unicode;
        } else if (is_escaped_byte(c)) {
          state_ = State::string;
        } else {
          state_ = State::failed;
        }
        break;
      }
      case State::unicode:
        if (!is_hex_byte(*p++)) {
          state_ = State::failed;
        } else if (--hex_left_ == 0) {
          state_ = State::string;
        }
        break;
      case State::number: {
        const char* from = p;
        while (p < end && is_number_byte(*p)) ++p;
        number_.append(from, static_cast<std::size_t>(p - from));
        if (p == end) break;  // it may go on in the next piece
        state_ = number_ends(number_) ? State::after_value : State::failed;
        break;
      }
      case State::literal:
        if (static_cast<std::size_t>(end - p) >= literal_.size()) {
          const bool same = std::memcmp(p, literal_.data(), literal_.size()) == 0;
          p += literal_.size();
          state_ = same ? State::after_value : State::failed;
        } else if (*p++ != literal_[0]) {
          state_ = State::failed;
        } else {
          literal_.remove_prefix(1);
        }
        break;
      default: p = run(p, end, begin);
    }
  }
  fed_ += piece.size();
}

// The common path, from one token to the next without going back through
// the state: structure, and strings, numbers and literals whole in this
// piece. Stops at the end of the piece, leaving in state_ what is open
// there, or at a failure.
const char* TextValidator::run(const char* p, const char* end, const char* begin) {
  bool key = key_string_;
  char c = 0;
  StringStopBits stops;
  switch (state_) {
    case State::value: goto value;
    case State::value_or_close: goto value_or_close;
    case State::key_or_close: goto key_or_close;
    case State::key: goto key;
    case State::colon: goto colon;
    case State::after_value: goto after_value;
    case State::string: goto string;
    default: goto failed;
  }
value_or_close:
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return pause(State::value_or_close, key, p);
  if (*p == ']') {
    if (!close(']', fed_ + static_cast<std::size_t>(p - begin))) goto failed;
    ++p;
    goto after_value;
  }
value:
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return pause(State::value, key, p);
  c = *p;
  switch (c) {
    case '"':
      ++p;
      key = false;
      goto string;
    case '{':
    case '[':
      if (open_.size() >= kDeepestNesting) goto failed;
      open_.push_back(Open{fed_ + static_cast<std::size_t>(p - begin), c});
      ++p;
      if (c == '{') goto key_or_close;
      goto value_or_close;
    case 't': literal_ = "true"; goto literal;
    case 'f': literal_ = "false"; goto literal;
    case 'n': literal_ = "null"; goto literal;
    default:
      if (c != '-' && !is_digit_byte(c)) goto failed;
      goto number;
  }
literal : {
  const auto left = static_cast<std::size_t>(end - p);
  if (left < literal_.size()) {
    if (std::memcmp(p, literal_.data(), left) != 0) goto failed;
    literal_.remove_prefix(left);
    return pause(State::literal, key, end);
  }
  if (std::memcmp(p, literal_.data(), literal_.size()) != 0) goto failed;
  p += literal_.size();
  goto after_value;
}
number : {
  const char* from = p;
  while (p < end && is_number_byte(*p)) ++p;
  if (p == end) {
    number_.assign(from, static_cast<std::size_t>(p - from));
    return pause(State::number, key, p);
  }
  if (!number_ends(std::string_view(from, static_cast<std::size_t>(p - from)))) goto failed;
  goto after_value;
}
key_or_close:
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return pause(State::key_or_close, key, p);
  if (*p == '}') {
    if (!close('}', fed_ + static_cast<std::size_t>(p - begin))) goto failed;
    ++p;
    goto after_value;
  }
key:
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return pause(State::key, key, p);
  if (*p != '"') goto failed;
  ++p;
  key = true;
string:
  p = stops.next(p, end);
  if (p == end) return pause(State::string, key, p);
  if (*p == '"') {
    ++p;
    if (key) goto colon;
    goto after_value;
  }
  if (*p != '\\') goto failed;
  // An escape whole in this piece is read here, a cut one by feed().
  if (end - p >= 6 || (end - p >= 2 && p[1] != 'u')) {
    if (p[1] == 'u') {
      if (!is_hex_byte(p[2]) || !is_hex_byte(p[3]) || !is_hex_byte(p[4]) || !is_hex_byte(p[5])) goto failed;
      p += 6;
      goto string;
    }
    if (!is_escaped_byte(p[1])) goto failed;
    p += 2;
    goto string;
  }
  return pause(State::escape, key, p + 1);
colon:
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return pause(State::colon, key, p);
  if (*p != ':') goto failed;
  ++p;
  goto value;
after_value:
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return pause(State::after_value, key, p);
  if (open_.empty()) goto failed;  // only space may follow the document
  c = *p;
  if (c == ',') {
    ++p;
    if (open_.back().bracket == '{') goto key;
    if (const std::size_t at = fed_ + static_cast<std::size_t>(p - begin); at >= next_element_note_) {
      note_element_start(at);
    }
    goto value;
  }
  if (!close(c, fed_ + static_cast<std::size_t>(p - begin))) goto failed;
  ++p;
  goto after_value;
failed:
  state_ = State::failed;
  return end;
}

const char* TextValidator::pause(State state, bool key, const char* p) {
  state_ = state;
  key_string_ = key;
  return p;
}

bool TextValidator::close(char c, std::size_t at) {
  if ((c != '}' && c != ']') || open_.empty() || open_.back().bracket != (c == '}' ? '{' : '[')) return false;
  if (at - open_.back().at >= noted_from_) ends_.add(open_.back().at, at);
  open_.pop_back();
  state_ = State::after_value;
  return true;
}

// Only in a list open for at least the spacing: the short lists inside its
// elements would take the notes otherwise.
void TextValidator::note_element_start(std::size_t at) {
  if (at - open_.back().at < element_spacing_) return;
  ends_.add_element_start(open_.back().at, at);
  next_element_note_ = at + element_spacing_;
}

bool TextValidator::number_ends(std::string_view token) {
  bool exponent = false;
  if (!number_grammar(token, exponent)) return false;
  // Without an exponent, fewer than 300 digits always fit a double.
  if (token.size() < 300 && !exponent) return true;
  double ignored = 0;
  return number_value(token, ignored);
}

bool TextValidator::finish() {
  if (state_ == State::number) state_ = number_ends(number_) ? State::after_value : State::failed;
  return state_ == State::after_value && open_.empty();
}

bool valid_text(std::string_view text) {
  TextValidator validator;
  validator.feed(text);
  return validator.finish();
}

}  // namespace tarn::json
