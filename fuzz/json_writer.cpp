// The JSON writer, given values the reader would never make: texts with any
// bytes, numbers of every magnitude, records with repeated keys, deep
// nesting. What it writes is always JSON, and writing what it reads back
// gives the same text again.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "json/encode.h"
#include "json/parse.h"

namespace {

using tarn::json::Array;
using tarn::json::Object;
using tarn::json::Value;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  std::string text() {
    std::size_t n = byte() % 24;
    std::string out;
    while (n-- > 0 && !empty()) out += static_cast<char>(byte());
    return out;
  }
  double number() {
    double d = 0;
    unsigned char raw[sizeof d] = {};
    for (unsigned char& c : raw) c = byte();
    std::memcpy(&d, raw, sizeof d);
    return std::isfinite(d) ? d : 0.0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A value of bounded size: containers are built bottom-up from a stack, so
// deep nesting costs no recursion here either.
Value build(Bytes& in) {
  std::vector<Value> stack;
  while (!in.empty() && stack.size() < 20000) {
    switch (in.byte() % 8) {
      case 0: stack.emplace_back(nullptr); break;
      case 1: stack.emplace_back(in.byte() % 2 == 0); break;
      case 2: stack.emplace_back(in.number()); break;
      case 3: stack.emplace_back(in.text()); break;
      case 4: {  // wrap the last few into a list
        std::size_t n = std::min<std::size_t>(in.byte() % 4, stack.size());
        Array a(std::make_move_iterator(stack.end() - static_cast<std::ptrdiff_t>(n)), std::make_move_iterator(stack.end()));
        stack.resize(stack.size() - n);
        stack.emplace_back(std::move(a));
        break;
      }
      case 5:
      case 6: {  // wrap the last few into an object or a record
        Object o = in.byte() % 2 == 0 ? Object() : Object::record();
        std::size_t n = std::min<std::size_t>(in.byte() % 4, stack.size());
        for (std::size_t i = stack.size() - n; i < stack.size(); ++i) o.set(in.text(), std::move(stack[i]));
        stack.resize(stack.size() - n);
        stack.emplace_back(std::move(o));
        break;
      }
      default:  // nest the last value once more
        if (!stack.empty()) {
          Array a;
          a.push_back(std::move(stack.back()));
          stack.back() = Value(std::move(a));
        }
    }
  }
  Array all(std::make_move_iterator(stack.begin()), std::make_move_iterator(stack.end()));
  return Value(std::move(all));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  Value value = build(in);
  Value copy = value;
  if (!(copy == value)) std::abort();
  for (bool indent : {false, true}) {
    for (bool html : {false, true}) {
      std::string written = tarn::json::encode(value, {indent, html, false});
      auto read = tarn::json::parse(written);
      // Past the reader's nesting limit a document is refused; below it,
      // everything written must read back. The first reading settles
      // what the reader normalises (key order, invalid UTF-8); from then
      // on writing and reading change nothing.
      if (!read.ok()) {
        if (read.error().message() != "exceeded max depth") std::abort();
        continue;
      }
      std::string rewritten = tarn::json::encode(*read, {indent, html, false});
      auto reread = tarn::json::parse(rewritten);
      if (!reread.ok() || !(*reread == *read)) std::abort();
      if (tarn::json::encode(*reread, {indent, html, false}) != rewritten) std::abort();
    }
  }
  return 0;
}
