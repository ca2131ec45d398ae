/*
 * Checks JSON syntax one byte at a time with a state machine, returning the first error as a
 * message or an empty string. A stack of frames records, for each open container, whether the
 * value being read is an object key, a member value or a list element. String, escape, number and
 * literal states use up their bytes and hand control back to EndValue, which reads the commas,
 * colons and closing brackets. A token that ends on a byte belonging to the next token has that
 * byte read again in the new state. Numbers are range-checked as they end, and quote_char formats
 * the offending byte.
 */
#include "json/syntax.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarn::json {

// Both quote bytes are handled before the switch so that each is shown escaped only where it would
// end the quoting.
std::string quote_char(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  char buf[16];
  switch (c) {
    case '\a': return "'\\a'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\v': return "'\\v'";
    case '\\': return "'\\\\'";
    default: break;
  }
  // A control byte with no short escape is shown in hex, e.g. 0x01 becomes '\x01'.
  if (c < 0x20 || c == 0x7f) {
    std::snprintf(buf, sizeof buf, "'\\x%02x'", c);
    return buf;
  }
  if (c < 0x80) return std::string("'") + static_cast<char>(c) + "'";
  // A byte above 0x7f is shown as the code point of the same number.
  if (c < 0xa0 || c == 0xad) {
    std::snprintf(buf, sizeof buf, "'\\u%04x'", c);
    return buf;
  }
  // Any other byte from 0xa0 up is written as the two-byte UTF-8 form of that code point, e.g.
  // 0xe9 gives 0xc0|3 = 0xc3 and 0x80|0x29 = 0xa9.
  std::string s = "'";
  s += static_cast<char>(0xc0 | (c >> 6));
  s += static_cast<char>(0x80 | (c & 0x3f));
  s += "'";
  return s;
}

namespace {

// Number states: Neg follows '-', One is in the digits of a whole part that began 1-9, Zero has a
// finished whole part, Dot follows '.', Dot0 is in fraction digits, E follows an exponent letter,
// ESign needs the first exponent digit, E0 is in exponent digits.
enum class State {
  BeginValue, BeginValueOrEmpty, BeginStringOrEmpty, BeginString, EndValue, EndTop,
  InString, InStringEsc, InStringEscU, Neg, One, Zero, Dot, Dot0, E, ESign, E0, Literal,
};

// ObjectKey is pushed at '{' and means the string being read is a key, so EndValue then expects
// ':'; after ':' the frame becomes ObjectValue until ','.
enum class Frame { ObjectKey, ObjectValue, Array };

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_hex(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A number that no double holds (1e999) is refused here as by the reader,
// so that every reader of a document judges it alike. Short numbers
// without an exponent always fit.
std::string out_of_range(std::string_view number) {
  // Without an exponent and under 300 characters the number surely fits, so strtod is skipped;
  // "1e999" has an exponent, reads as infinity and is refused.
  if (number.size() < 300 && number.find_first_of("eE") == std::string_view::npos) return {};
  if (!std::isinf(std::strtod(std::string(number).c_str(), nullptr))) return {};
  return "json: cannot unmarshal number " + std::string(number) + " into a value of type float64";
}

}  // namespace

std::string syntax_error(std::string_view text) {
  std::vector<Frame> stack;
  State state = State::BeginValue;
  std::size_t number_start = 0;
  std::string_view literal;  // the rest of true/false/null still expected
  std::string literal_name;
  int hex_left = 0;
  auto fail = [](unsigned char c, std::string_view context) {
    return "invalid character " + quote_char(c) + " " + std::string(context);
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
  // Reached again, without advancing i, when a state hands the current byte to another state.
  again:
    switch (state) {
      // Only right after '[' may ']' come at once, closing an empty list; the pop matches the
      // frame pushed there.
      case State::BeginValueOrEmpty:
        if (is_space(c)) break;
        if (c == ']') {
          stack.pop_back();
          state = State::EndValue;
          break;
        }
        state = State::BeginValue;
        goto again;
      case State::BeginValue:
        if (is_space(c)) break;
        switch (c) {
          case '{': stack.push_back(Frame::ObjectKey); state = State::BeginStringOrEmpty; break;
          case '[': stack.push_back(Frame::Array); state = State::BeginValueOrEmpty; break;
          case '"': state = State::InString; break;
          case '-': number_start = i; state = State::Neg; break;
          case '0': number_start = i; state = State::Zero; break;
          case 't': literal = "rue"; literal_name = "true"; state = State::Literal; break;
          case 'f': literal = "alse"; literal_name = "false"; state = State::Literal; break;
          case 'n': literal = "ull"; literal_name = "null"; state = State::Literal; break;
          default:
            if (c >= '1' && c <= '9') {
              number_start = i;
              state = State::One;
              break;
            }
            return fail(c, "looking for beginning of value");
        }
        break;
      case State::BeginStringOrEmpty:
        if (is_space(c)) break;
        if (c == '}') {
          stack.pop_back();
          state = State::EndValue;
          break;
        }
        state = State::BeginString;
        goto again;
      case State::BeginString:
        if (is_space(c)) break;
        if (c == '"') {
          state = State::InString;
          break;
        }
        return fail(c, "looking for beginning of object key string");
      case State::EndValue:
        // With no container open, the byte after a complete value is read as trailing text.
        if (stack.empty()) {
          state = State::EndTop;
          goto again;
        }
        if (is_space(c)) break;
        switch (stack.back()) {
          case Frame::ObjectKey:
            if (c == ':') {
              stack.back() = Frame::ObjectValue;
              state = State::BeginValue;
              break;
            }
            return fail(c, "after object key");
          case Frame::ObjectValue:
            if (c == ',') {
              stack.back() = Frame::ObjectKey;
              // After ',' a key string is required, so a trailing comma such as {"a":1,} fails at
              // '}'.
              state = State::BeginString;
              break;
            }
            if (c == '}') {
              stack.pop_back();
              state = State::EndValue;
              break;
            }
            return fail(c, "after object key:value pair");
          case Frame::Array:
            if (c == ',') {
              // BeginValue, not BeginValueOrEmpty, so "[1,]" is refused at ']'.
              state = State::BeginValue;
              break;
            }
            if (c == ']') {
              stack.pop_back();
              state = State::EndValue;
              break;
            }
            return fail(c, "after array element");
        }
        break;
      case State::EndTop:
        if (!is_space(c)) return fail(c, "after top-level value");
        break;
      case State::InString:
        if (c == '"') {
          state = State::EndValue;
        } else if (c == '\\') {
          state = State::InStringEsc;
        } else if (c < 0x20) {
          // Raw control bytes are refused; bytes from 0x80 up pass without a UTF-8 check.
          return fail(c, "in string literal");
        }
        break;
      case State::InStringEsc:
        switch (c) {
          case 'b': case 'f': case 'n': case 'r': case 't': case '\\': case '/': case '"':
            state = State::InString;
            break;
          case 'u':
            hex_left = 4;
            state = State::InStringEscU;
            break;
          default:
            return fail(c, "in string escape code");
        }
        break;
      case State::InStringEscU:
        if (!is_hex(c)) return fail(c, "in \\u hexadecimal character escape");
        if (--hex_left == 0) state = State::InString;
        break;
      case State::Neg:
        if (c == '0') {
          state = State::Zero;
        } else if (c >= '1' && c <= '9') {
          state = State::One;
        } else {
          return fail(c, "in numeric literal");
        }
        break;
      case State::One:
        if (is_digit(c)) break;
        // A non-digit ends the whole part, and Zero decides between '.', an exponent or the
        // number's end.
        state = State::Zero;
        goto again;
      case State::Zero:
        if (c == '.') {
          state = State::Dot;
        } else if (c == 'e' || c == 'E') {
          state = State::E;
        } else {
          // The number is text[number_start, i); for "[1e999]" the ']' ends it, "1e999" is out of
          // range and its error is returned before ']' is read.
          if (auto e = out_of_range(text.substr(number_start, i - number_start)); !e.empty()) return e;
          state = State::EndValue;
          goto again;
        }
        break;
      case State::Dot:
        if (!is_digit(c)) return fail(c, "after decimal point in numeric literal");
        state = State::Dot0;
        break;
      case State::Dot0:
        if (is_digit(c)) break;
        if (c == 'e' || c == 'E') {
          state = State::E;
          break;
        }
        if (auto e = out_of_range(text.substr(number_start, i - number_start)); !e.empty()) return e;
        state = State::EndValue;
        goto again;
      case State::E:
        if (c == '+' || c == '-') {
          state = State::ESign;
          break;
        }
        // No sign: ESign reads the same byte and requires it to be a digit.
        state = State::ESign;
        goto again;
      case State::ESign:
        if (!is_digit(c)) return fail(c, "in exponent of numeric literal");
        state = State::E0;
        break;
      case State::E0:
        if (is_digit(c)) break;
        if (auto e = out_of_range(text.substr(number_start, i - number_start)); !e.empty()) return e;
        state = State::EndValue;
        goto again;
      case State::Literal:
        // The message names the byte still expected, e.g. "nul]" fails at ']' expecting 'l'.
        if (c != static_cast<unsigned char>(literal.front())) {
          return fail(c, "in literal " + literal_name + " (expecting " + quote_char(static_cast<unsigned char>(literal.front())) + ")");
        }
        literal.remove_prefix(1);
        if (literal.empty()) state = State::EndValue;
        break;
    }
  }
  // A number ends at the end of the input; anything else unfinished is an error.
  bool number_done = state == State::One || state == State::Zero || state == State::Dot0 || state == State::E0;
  // A top-level number runs to the end of the input with no byte to end it, so its range check
  // happens here, e.g. for the text "12".
  if (number_done && stack.empty()) {
    if (auto e = out_of_range(text.substr(number_start)); !e.empty()) return e;
  }
  if ((state == State::EndValue || state == State::EndTop || number_done) && stack.empty()) return {};
  // Empty input, an open container such as "[1", or an unfinished string or literal.
  return "unexpected end of JSON input";
}

}  // namespace tarn::json
