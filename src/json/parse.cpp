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
#include "json/text_scan.h"
#include "util/files.h"
#include "util/try.h"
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
    const std::string_view token(start, static_cast<std::size_t>(p_ - start));
    double d = 0;
    if (!number_value(token, d)) {
      out_of_range_ = token;
      return false;
    }
    out = Value(d);
    return true;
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

  // Reads a quoted text into `out`, decoding escapes.
  bool string(std::string& out) { return decode_string(p_, end_, out); }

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
    TRY_ASSIGN(auto text, read_file(path));
    return parse(text);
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
    TRY_ASSIGN(auto text, read_file(path));
    return parse(text);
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
