#include "json/parse.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "json/syntax.h"
#include "util/utf8.h"

namespace tarn::json {

namespace {

// A single-pass recursive-descent reader that builds Values straight from
// the text, so a decoded document costs its text plus its tree and nothing
// more. On any fault it stops; the syntax checker then explains the fault.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool document(Value& out) {
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    return p_ == end_;
  }

  // Set when the text is well formed but a number does not fit a double.
  std::string_view out_of_range() const { return out_of_range_; }

 private:
  static constexpr int kMaxDepth = 10000;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(Value& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        if (!string(scratch_)) return false;
        out = Value(std::string_view(scratch_));
        return true;
      }
      case 't':
        out = Value(true);
        return literal("true");
      case 'f':
        out = Value(false);
        return literal("false");
      case 'n':
        out = Value();
        return literal("null");
      default: return number(out);
    }
  }

  bool number(Value& out) {
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      const char* digits = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == digits) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* digits = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == digits) return false;
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(start, p_, d);
    if (ec == std::errc::result_out_of_range) {
      // Tiny magnitudes round to zero; huge ones do not fit.
      d = std::strtod(std::string(start, p_).c_str(), nullptr);
      if (std::isinf(d)) {
        out_of_range_ = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return false;
      }
      d = start[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != p_) {
      return false;
    }
    out = Value(d);
    return true;
  }

  static int hex4(const char* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = p[i];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v |= c - 'A' + 10;
      } else {
        return -1;
      }
    }
    return v;
  }

  // Reads a quoted text into `out`, decoding escapes. Invalid UTF-8 and
  // unpaired surrogates become U+FFFD.
  bool string(std::string& out) {
    out.clear();
    ++p_;  // opening quote
    while (true) {
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80) {
        ++p_;
      }
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        std::size_t n = utf8::sequence_length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        if (n == 0) {
          out += "\xef\xbf\xbd";
          ++p_;
        } else {
          out.append(p_, n);
          p_ += n;
        }
        continue;
      }
      // An escape.
      if (end_ - p_ < 2) return false;
      char e = p_[1];
      p_ += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (end_ - p_ < 4) return false;
          int cp = hex4(p_);
          if (cp < 0) return false;
          p_ += 4;
          char32_t rune = static_cast<char32_t>(cp);
          if (cp >= 0xd800 && cp < 0xdc00) {
            // A high surrogate pairs only with an escaped low one.
            int low = end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u' ? hex4(p_ + 2) : -1;
            if (low >= 0xdc00 && low < 0xe000) {
              rune = 0x10000 + ((static_cast<char32_t>(cp) - 0xd800) << 10) + (static_cast<char32_t>(low) - 0xdc00);
              p_ += 6;
            } else {
              rune = 0xfffd;
            }
          } else if (cp >= 0xdc00 && cp < 0xe000) {
            rune = 0xfffd;
          }
          utf8::append(out, rune);
          break;
        }
        default: return false;
      }
    }
  }

  bool array(Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    std::size_t base = elements_.size();
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      out = Value(Array());
      return true;
    }
    while (true) {
      skip_space();
      Value item;
      if (!value(item, depth)) return false;
      elements_.push_back(std::move(item));
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      break;
    }
    // Moved into an exactly sized list from the shared stack.
    Array result;
    result.reserve(elements_.size() - base);
    for (std::size_t i = base; i < elements_.size(); ++i) result.push_back(std::move(elements_[i]));
    elements_.resize(base);
    out = Value(std::move(result));
    return true;
  }

  bool object(Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    std::size_t base = members_.size();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      out = Value(Object());
      return true;
    }
    while (true) {
      skip_space();
      if (p_ == end_ || *p_ != '"') return false;
      if (!string(scratch_)) return false;
      Member m{Value(std::string_view(scratch_)), Value()};
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      if (!value(m.value, depth)) return false;
      members_.push_back(std::move(m));
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      break;
    }
    std::vector<Member> result;
    result.reserve(members_.size() - base);
    for (std::size_t i = base; i < members_.size(); ++i) result.push_back(std::move(members_[i]));
    members_.resize(base);
    Object obj;
    obj.assign(std::move(result));
    out = Value(std::move(obj));
    return true;
  }

  const char* p_;
  const char* end_;
  std::string scratch_;
  std::vector<Value> elements_;
  std::vector<Member> members_;
  std::string_view out_of_range_;
};

}  // namespace

Result<Value> parse(std::string_view text) {
  Reader reader(text);
  Value out;
  if (reader.document(out)) return out;
  if (!reader.out_of_range().empty()) {
    return Error::plain("json: cannot unmarshal number " + std::string(reader.out_of_range()) +
                        " into a value of type float64");
  }
  std::string message = syntax_error(text);
  if (message.empty()) message = "exceeded max depth";
  return Error::plain(std::move(message));
}

bool valid(std::string_view text) { return syntax_error(text).empty(); }

}  // namespace tarn::json
