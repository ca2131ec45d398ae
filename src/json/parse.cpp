#include "json/parse.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "json/syntax.h"
#include "util/files.h"
#include "util/utf8.h"

namespace tarn::json {

namespace {

// A single-pass reader that builds Values straight from the text, so a
// decoded document costs its text plus its tree and nothing more. On any fault it stops; the syntax checker then explains the fault.
class Reader {
 public:
  // `consumed` (optional) is told, now and then, how far reading has got,
  // so the caller can let go of the text behind that point.
  explicit Reader(std::string_view text, std::function<void(std::size_t)> consumed = {})
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), consumed_(std::move(consumed)) {}

  bool document(Value& out) {
    skip_space();
    if (!value(out)) return false;
    skip_space();
    return p_ == end_;
  }

  // Set when the text is well formed but a number does not fit a double.
  std::string_view out_of_range() const { return out_of_range_; }

 private:
  // Deeper input is refused, as other JSON readers do.
  static constexpr std::size_t kMaxDepth = 10000;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // A value that is not a list or an object.
  bool scalar(Value& out) {
    switch (*p_) {
      case '"': {
        std::string_view plain;
        if (plain_string(plain)) {
          out = Value(plain);
          return true;
        }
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

  // One value of any nesting, read with a stack of open lists and objects
  // of its own rather than the machine's, so that the depth of the input
  // never depends on the thread's stack size. Elements and members of
  // every open container wait in two shared stacks until it closes.
  bool value(Value& out) {
    struct Open {
      bool object;
      std::size_t base;  // where its elements or members begin
    };
    std::vector<Open> open;
    Value current;
    while (true) {
      // Begin a value: a scalar completes at once, a container opens.
      if (p_ == end_) return false;
      bool completed = false;
      if (*p_ == '[' || *p_ == '{') {
        const bool object = *p_ == '{';
        if (open.size() >= kMaxDepth) return false;
        ++p_;
        skip_space();
        if (p_ < end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
          current = object ? Value(Object()) : Value(Array());
          completed = true;
        } else {
          open.push_back(Open{object, object ? members_.size() : elements_.size()});
          if (object && !member_key()) return false;
          skip_space();
        }
      } else {
        if (!scalar(current)) return false;
        completed = true;
      }
      // Hand completed values to their containers, closing those that end.
      while (completed) {
        if (open.empty()) {
          out = std::move(current);
          return true;
        }
        const Open& top = open.back();
        if (top.object) {
          members_.back().value = std::move(current);
        } else {
          elements_.push_back(std::move(current));
        }
        report_progress();
        skip_space();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skip_space();
          if (top.object && !member_key()) return false;
          completed = false;
          skip_space();
        } else if (*p_ == (top.object ? '}' : ']')) {
          ++p_;
          current = top.object ? close_object(top.base) : close_array(top.base);
          open.pop_back();
        } else {
          return false;
        }
      }
    }
  }

  // A member's key and colon; the member waits on the stack for its value.
  bool member_key() {
    if (p_ == end_ || *p_ != '"') return false;
    std::string_view key;
    if (!plain_string(key)) {
      if (!string(scratch_)) return false;
      key = scratch_;
    }
    skip_space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    members_.push_back(Member{key_value(key), Value()});
    return true;
  }

  // Keys too long to sit inline repeat in every record of a list, so each
  // is kept once and shared. The cache is small; a clash replaces the entry.
  Value key_value(std::string_view key) {
    if (key.size() <= Value::kInlineMax) return Value(key);
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, key.data(), sizeof head);
    std::memcpy(&tail, key.data() + key.size() - sizeof tail, sizeof tail);
    const std::uint64_t hash = head * 0x9e3779b97f4a7c15U ^ (tail + key.size()) * 0xc2b2ae3d27d4eb4fU;
    Value& cached = key_cache_[hash >> (64 - kKeyCacheBits)];
    if (cached.as_string() != key) cached = Value::shared_text(key);
    return cached;
  }

  // Moved into exactly sized containers from the shared stacks.
  Value close_array(std::size_t base) {
    Array result;
    result.reserve(elements_.size() - base);
    for (std::size_t i = base; i < elements_.size(); ++i) result.push_back(std::move(elements_[i]));
    elements_.resize(base);
    return Value(std::move(result));
  }

  Value close_object(std::size_t base) {
    Object obj;
    obj.assign(members_.data() + base, members_.data() + members_.size());
    members_.resize(base);
    return Value(std::move(obj));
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
    const char* digits_begin = start + (*start == '-' ? 1 : 0);
    if (p_ - digits_begin <= 15 && std::all_of(digits_begin, p_, [](char c) { return c >= '0' && c <= '9'; })) {
      // A whole number of up to 15 digits is exact in a double.
      long long whole = 0;
      for (const char* c = digits_begin; c < p_; ++c) whole = whole * 10 + (*c - '0');
      double d = static_cast<double>(whole);
      out = Value(*start == '-' ? -d : d);
      return true;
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

  // The common case: a quoted text of printable ASCII without escapes,
  // taken straight from the input. Leaves the position alone otherwise.
  bool plain_string(std::string_view& out) {
    const char* q = p_ + 1;
    while (q < end_) {
      auto c = static_cast<unsigned char>(*q);
      if (c == '"') {
        out = std::string_view(p_ + 1, static_cast<std::size_t>(q - p_ - 1));
        p_ = q + 1;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) return false;
      ++q;
    }
    return false;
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

  void report_progress() {
    if (consumed_ && p_ - reported_ >= kProgressStep) {
      reported_ = p_;
      consumed_(static_cast<std::size_t>(p_ - begin_));
    }
  }

  static constexpr std::ptrdiff_t kProgressStep = 4 << 20;
  static constexpr int kKeyCacheBits = 6;

  const char* begin_;
  const char* p_;
  const char* end_;
  std::function<void(std::size_t)> consumed_;
  const char* reported_ = begin_;
  std::string scratch_;
  std::vector<Value> elements_;
  std::vector<Member> members_;
  std::array<Value, std::size_t{1} << kKeyCacheBits> key_cache_;
  std::string_view out_of_range_;
};

}  // namespace

Result<Value> parse_with_progress(std::string_view text, std::function<void(std::size_t)> consumed) {
  Reader reader(text, std::move(consumed));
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

Result<Value> parse(std::string_view text) { return parse_with_progress(text, {}); }

Result<Value> parse_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::system("open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    auto text = read_file(path);
    if (!text) return text.error();
    return parse(*text);
  }
  auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return Error::system("mmap", path, errno);
  ::madvise(map, size, MADV_SEQUENTIAL);
  auto* base = static_cast<char*>(map);
  std::size_t released = 0;
  // Pages behind the reader are dropped as it goes, so a large document
  // costs little more than its tree; the file itself is untouched.
  auto release = [&](std::size_t offset) {
    std::size_t upto = offset & ~(std::size_t{1 << 20} - 1);
    if (upto > released) {
      ::madvise(base + released, upto - released, MADV_DONTNEED);
      released = upto;
    }
  };
  Result<Value> result = parse_with_progress(std::string_view(base, size), release);
  if (!result) {
    // The explanation reads the whole text again.
    ::munmap(map, size);
    auto text = read_file(path);
    if (!text) return text.error();
    return parse(*text);
  }
  ::munmap(map, size);
  return result;
}

Result<Value> parse_releasing(std::string& text) {
  constexpr std::uintptr_t kStep = 1 << 20;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  // Only whole pages inside the text are released; the allocator's own
  // bookkeeping lies outside them. The text is never read again.
  std::uintptr_t released = (start + page - 1) & ~(page - 1);
  auto release = [&](std::size_t offset) {
    std::uintptr_t upto = (start + offset) & ~(kStep - 1);
    if (upto > released) {
      ::madvise(reinterpret_cast<void*>(released), upto - released, MADV_DONTNEED);
      released = upto;
    }
  };
  Result<Value> result = text.size() >= 4 * kStep ? parse_with_progress(text, release) : parse(text);
  std::string().swap(text);
  if (!result) return Error::plain("invalid JSON");  // the explanation would need the released text
  return result;
}

bool valid(std::string_view text) { return syntax_error(text).empty(); }

}  // namespace tarn::json
