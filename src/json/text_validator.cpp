#include "json/text_validator.h"

#include "json/text_scan.h"

namespace tarn::json {

namespace {

// Deeper input is refused, as the decoder refuses it.
constexpr std::size_t kDeepestNesting = 10000;

bool is_blank_byte(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

bool is_number_byte(char c) { return is_digit_byte(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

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

bool is_hex_byte(char c) { return is_digit_byte(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? and nothing else.
bool number_grammar(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t from = i;
    while (i < t.size() && is_digit_byte(t[i])) ++i;
    return i > from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

}  // namespace

void TextValidator::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* end = p + piece.size();
  while (p < end && state_ != State::failed) {
    switch (state_) {
      case State::string: {
        while (p < end && !kStringStops.stop[static_cast<unsigned char>(*p)]) ++p;
        if (p == end) break;
        if (*p == '"') {
          state_ = key_string_ ? State::colon : State::after_value;
        } else if (*p == '\\') {
          state_ = State::escape;
        } else {
          state_ = State::failed;
        }
        ++p;
        break;
      }
      case State::escape: {
        const char c = *p++;
        if (c == 'u') {
          hex_left_ = 4;
          state_ = State::unicode;
        } else if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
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
        if (p < end && !end_number()) state_ = State::failed;
        break;
      }
      case State::literal:
        if (*p++ != literal_[0]) {
          state_ = State::failed;
        } else {
          literal_.remove_prefix(1);
          if (literal_.empty()) state_ = State::after_value;
        }
        break;
      default: p = structural(p, end);
    }
  }
}

// Space and the one structural byte that may follow in the current state.
const char* TextValidator::structural(const char* p, const char* end) {
  while (p < end && is_blank_byte(*p)) ++p;
  if (p == end) return p;
  const char c = *p++;
  bool fits = false;
  switch (state_) {
    case State::value: fits = begin_value(c); break;
    case State::value_or_close: fits = c == ']' ? close(c) : begin_value(c); break;
    case State::key_or_close:
      if (c == '}') {
        fits = close(c);
        break;
      }
      [[fallthrough]];
    case State::key:
      fits = c == '"';
      key_string_ = true;
      state_ = State::string;
      break;
    case State::colon:
      fits = c == ':';
      state_ = State::value;
      break;
    case State::after_value:
      if (open_.empty()) break;  // only space may follow the document
      if (c == ',') {
        fits = true;
        state_ = open_.back() == '{' ? State::key : State::value;
      } else {
        fits = close(c);
      }
      break;
    default: break;
  }
  if (!fits) state_ = State::failed;
  return p;
}

bool TextValidator::begin_value(char c) {
  switch (c) {
    case '"':
      key_string_ = false;
      state_ = State::string;
      return true;
    case '{':
    case '[':
      if (open_.size() >= kDeepestNesting) return false;
      open_.push_back(c);
      state_ = c == '{' ? State::key_or_close : State::value_or_close;
      return true;
    case 't': literal_ = "rue"; break;
    case 'f': literal_ = "alse"; break;
    case 'n': literal_ = "ull"; break;
    default:
      if (c != '-' && !is_digit_byte(c)) return false;
      number_.assign(1, c);
      state_ = State::number;
      return true;
  }
  state_ = State::literal;
  return true;
}

bool TextValidator::close(char c) {
  if (open_.empty() || open_.back() != (c == '}' ? '{' : '[')) return false;
  open_.pop_back();
  state_ = State::after_value;
  return true;
}

bool TextValidator::end_number() {
  state_ = State::after_value;
  if (!number_grammar(number_)) return false;
  // Without an exponent, fewer than 300 digits always fit a double.
  if (number_.size() < 300 && number_.find_first_of("eE") == std::string::npos) return true;
  double ignored = 0;
  return number_value(number_, ignored);
}

bool TextValidator::finish() {
  if (state_ == State::number && !end_number()) state_ = State::failed;
  return state_ == State::after_value && open_.empty();
}

bool valid_text(std::string_view text) {
  TextValidator validator;
  validator.feed(text);
  return validator.finish();
}

}  // namespace tarn::json
