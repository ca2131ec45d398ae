#include "json/encode.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/float_text.h"
#include "util/utf8.h"

namespace tarn::json {

void append_number(std::string& out, double n) {
  if (!std::isfinite(n)) {  // not representable in JSON; callers never hold these
    out += "null";
    return;
  }
  if (n == 0) {
    out += std::signbit(n) ? "-0" : "0";
    return;
  }
  double magnitude = std::fabs(n);
  if (magnitude < 1e15 && n == std::trunc(n)) {
    // Whole numbers, by far the most common, print exactly as integers.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(n));
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
    return;
  }
  if (magnitude < 1e-6 || magnitude >= 1e21) {
    // Exponent form; a one-digit negative exponent loses its leading zero.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = sci.find('e');
    out.append(sci.substr(0, e + 2));
    std::string_view exp = sci.substr(e + 2);
    if (sci[e + 1] == '-' && exp.size() == 2 && exp[0] == '0') exp.remove_prefix(1);
    out.append(exp);
    return;
  }
  append_plain_decimal(out, shortest_digits(n));
}

namespace {

// Which ASCII bytes are written as themselves, without and with HTML escaping.
struct PlainBytes {
  bool plain[2][128];
  constexpr PlainBytes() : plain() {
    for (int c = 0; c < 128; ++c) {
      bool ok = c >= 0x20 && c != '"' && c != '\\';
      plain[0][c] = ok;
      plain[1][c] = ok && c != '<' && c != '>' && c != '&';
    }
  }
};
constexpr PlainBytes kPlainBytes;

}  // namespace

void append_string(std::string& out, std::string_view s, bool escape_html) {
  static const char hex[] = "0123456789abcdef";
  const bool* plain = kPlainBytes.plain[escape_html ? 1 : 0];
  out += '"';
  std::size_t start = 0;
  std::size_t i = 0;
  auto flush = [&] { out.append(s.data() + start, i - start); };
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (plain[c]) {
        ++i;
        continue;
      }
      flush();
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
      }
      start = ++i;
      continue;
    }
    std::size_t size = utf8::sequence_length(s.substr(i));
    if (size == 0) {
      flush();
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    // U+2028 and U+2029 end lines in some script parsers.
    if (size == 3 && c == 0xe2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xfe) == 0xa8) {
      flush();
      out += static_cast<unsigned char>(s[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 3;
      start = i;
      continue;
    }
    i += size;
  }
  flush();
  out += '"';
}

namespace {

// Encodes into a buffer that is handed to a writer whenever it grows past a
// chunk, so large documents never sit in memory twice.
class Encoder {
 public:
  Encoder(std::string& out, const EncodeOptions& options, Writer* writer)
      : out_(out), options_(options), writer_(writer) {}

  // Writes `root` with a stack of open lists and objects of its own, so
  // that the depth of a document never depends on the thread's stack.
  void value(const Value& root) {
    struct Open {
      const Value* container;
      std::size_t next;  // the index of the next element or member
    };
    std::vector<Open> open;
    const Value* pending = &root;
    while (pending != nullptr) {
      const Value& v = *pending;
      pending = nullptr;
      switch (v.kind()) {
        case Value::Kind::null: out_ += "null"; break;
        case Value::Kind::boolean: out_ += v.as_bool() ? "true" : "false"; break;
        case Value::Kind::number: append_number(out_, v.as_number()); break;
        case Value::Kind::string: append_string(out_, v.as_string(), options_.escape_html); break;
        case Value::Kind::array:
          if (v.as_array().empty()) {
            out_ += "[]";
          } else {
            out_ += '[';
            open.push_back(Open{&v, 0});
          }
          break;
        case Value::Kind::object:
          if (v.as_object().empty()) {
            out_ += "{}";
          } else {
            out_ += '{';
            open.push_back(Open{&v, 0});
          }
          break;
      }
      // The next element of the innermost open container, closing those
      // that have none left.
      while (!open.empty()) {
        Open& top = open.back();
        const int depth = static_cast<int>(open.size()) - 1;
        const bool is_array = top.container->is_array();
        const std::size_t size = is_array ? top.container->as_array().size() : top.container->as_object().size();
        if (top.next > 0) maybe_flush();
        if (top.next < size) {
          separator(top.next == 0, depth + 1);
          if (is_array) {
            pending = &top.container->as_array()[top.next];
          } else {
            const Member& m = *(top.container->as_object().begin() + static_cast<std::ptrdiff_t>(top.next));
            append_string(out_, m.key(), options_.escape_html);
            out_ += options_.indent ? ": " : ":";
            pending = &m.value;
          }
          ++top.next;
          break;
        }
        if (options_.indent) newline(depth);
        out_ += is_array ? ']' : '}';
        open.pop_back();
      }
    }
  }

  Error finish() {
    if (writer_ != nullptr && !error_ && !out_.empty()) error_ = writer_->write(out_);
    return error_;
  }

 private:
  static constexpr std::size_t kChunk = 256 * 1024;

  // The comma before every element but the first, and in the indented
  // form the line break and indentation, in one append.
  void separator(bool first, int depth) {
    if (!options_.indent) {
      if (!first) out_ += ',';
      return;
    }
    static constexpr std::string_view kBreak = ",\n                                                                ";
    auto n = static_cast<std::size_t>(depth) * 2 + 2;
    if (n <= kBreak.size()) {
      out_.append(kBreak.data() + (first ? 1 : 0), first ? n - 1 : n);
    } else {
      if (!first) out_ += ',';
      newline(depth);
    }
  }

  void newline(int depth) {
    static constexpr std::string_view kSpaces = "\n                                                                ";
    auto n = static_cast<std::size_t>(depth) * 2 + 1;
    if (n <= kSpaces.size()) {
      out_.append(kSpaces.data(), n);
    } else {
      out_ += '\n';
      out_.append(n - 1, ' ');
    }
  }

  void maybe_flush() {
    if (writer_ == nullptr || out_.size() < kChunk) return;
    if (!error_) error_ = writer_->write(out_);
    out_.clear();
  }

  std::string& out_;
  const EncodeOptions& options_;
  Writer* writer_;
  Error error_;
};

}  // namespace

void encode(std::string& out, const Value& value, EncodeOptions options) {
  Encoder encoder(out, options, nullptr);
  encoder.value(value);
  if (options.final_newline) out += '\n';
}

std::string encode(const Value& value, EncodeOptions options) {
  std::string out;
  encode(out, value, options);
  return out;
}

Error write_encoded(Writer& writer, const Value& value, EncodeOptions options) {
  std::string buffer;
  Encoder encoder(buffer, options, &writer);
  encoder.value(value);
  if (options.final_newline) buffer += '\n';
  return encoder.finish();
}

}  // namespace tarn::json
