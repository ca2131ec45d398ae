#include "catalog/record_codec.h"

#include <charconv>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarn::catalog {
namespace {

// The grammar, lengths and counts in decimal:
//   text   := <length> ":" <bytes>
//   list   := <count> ":" text*
//   value  := "n" | "t" | "f" | "d" <shortest decimal> ";" | "s" text
//           | "a" <count> ":" value* | ("o" | "r") <count> ":" (text value)*
// where "o" is a plain object and "r" a record. A record is its fields in
// declaration order, booleans as "t" or "f", the objects as values, and the
// validation note as "=" when it is the usual one.

void put_count(std::string& out, std::size_t n) {
  out += std::to_string(n);
  out += ':';
}

void put_text(std::string& out, std::string_view s) {
  put_count(out, s.size());
  out += s;
}

void put_list(std::string& out, const std::vector<std::string>& items) {
  put_count(out, items.size());
  for (const std::string& item : items) put_text(out, item);
}

void put_value(std::string& out, const json::Value& v);

void put_object(std::string& out, const json::Object& o) {
  out += o.is_record() ? 'r' : 'o';
  put_count(out, o.size());
  for (const json::Member& m : o) {
    put_text(out, m.key());
    put_value(out, m.value);
  }
}

void put_value(std::string& out, const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::null:
      out += 'n';
      return;
    case json::Value::Kind::boolean:
      out += v.as_bool() ? 't' : 'f';
      return;
    case json::Value::Kind::number: {
      char digits[32];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v.as_number());
      out += 'd';
      out.append(digits, ec == std::errc() ? end : digits);
      out += ';';
      return;
    }
    case json::Value::Kind::string:
      out += 's';
      put_text(out, v.as_string());
      return;
    case json::Value::Kind::array:
      out += 'a';
      put_count(out, v.as_array().size());
      for (const json::Value& item : v.as_array()) put_value(out, item);
      return;
    case json::Value::Kind::object:
      put_object(out, v.as_object());
      return;
  }
}

// Reads the form back; any departure from it clears `ok` and reads nothing
// further.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}

  bool done() const { return ok_ && rest_.empty(); }

  bool accept(char c) {
    if (!ok_ || rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  std::size_t count() {
    std::size_t n = 0;
    const char* begin = rest_.data();
    auto [end, ec] = std::from_chars(begin, begin + rest_.size(), n);
    if (!ok_ || ec != std::errc() || end == begin) {
      fail();
      return 0;
    }
    rest_.remove_prefix(static_cast<std::size_t>(end - begin));
    // Every item takes at least a byte, which bounds what a count may reserve.
    if (!accept(':') || n > rest_.size()) {
      fail();
      return 0;
    }
    return n;
  }

  std::string_view text() {
    std::size_t n = count();
    if (!ok_) return {};
    std::string_view s = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return s;
  }

  std::vector<std::string> list() {
    std::vector<std::string> items;
    std::size_t n = count();
    items.reserve(n);
    for (std::size_t i = 0; i < n && ok_; ++i) items.emplace_back(text());
    return items;
  }

  bool flag() {
    if (accept('t')) return true;
    if (!accept('f')) fail();
    return false;
  }

  json::Object object() {
    if (accept('r')) return members(json::Object::record());
    if (accept('o')) return members(json::Object());
    fail();
    return {};
  }

  json::Value value() {
    if (!ok_ || rest_.empty()) {
      fail();
      return {};
    }
    switch (rest_.front()) {
      case 'n':
        rest_.remove_prefix(1);
        return json::Value();
      case 't':
      case 'f':
        return flag();
      case 'd':
        return number();
      case 's':
        rest_.remove_prefix(1);
        return text();
      case 'a': {
        rest_.remove_prefix(1);
        json::Array items;
        std::size_t n = count();
        items.reserve(n);
        for (std::size_t i = 0; i < n && ok_; ++i) items.push_back(value());
        return items;
      }
      case 'o':
      case 'r':
        return object();
      default:
        fail();
        return {};
    }
  }

 private:
  void fail() {
    ok_ = false;
    rest_ = {};
  }

  json::Object members(json::Object out) {
    std::size_t n = count();
    std::vector<json::Member> items;
    items.reserve(n);
    for (std::size_t i = 0; i < n && ok_; ++i) {
      json::Value key(text());
      items.push_back(json::Member{std::move(key), value()});
    }
    out.assign(std::move(items));
    return out;
  }

  json::Value number() {
    rest_.remove_prefix(1);
    double n = 0;
    const char* begin = rest_.data();
    auto [end, ec] = std::from_chars(begin, begin + rest_.size(), n);
    if (ec != std::errc()) {
      fail();
      return {};
    }
    rest_.remove_prefix(static_cast<std::size_t>(end - begin));
    if (!accept(';')) fail();
    return n;
  }

  std::string_view rest_;
  bool ok_ = true;
};

// Every field the form stores, in its order, handed to `visit`; the
// validation note comes after them (see encode_record).
template <class Record, class Visit>
void each_field(Record& op, Visit&& visit) {
  visit(op.id);
  visit(op.command);
  visit(op.description);
  visit(op.aliases);
  visit(op.method);
  visit(op.path);
  visit(op.project);
  visit(op.effect);
  visit(op.query);
  visit(op.input);
  visit(op.form);
  visit(op.defaults);
  visit(op.source);
  visit(op.idempotency);
}

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// C++20 deduces this from an aggregate's initializers by itself, but clang
// learnt that only in version 17; Debian 12's clang 14 needs the guide.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

std::string encode_record(const Operation& op) {
  std::string out;
  each_field(op, Overloaded{
                     [&](const std::string& text) { put_text(out, text); },
                     [&](const std::vector<std::string>& items) { put_list(out, items); },
                     [&](bool flag) { out += flag ? 't' : 'f'; },
                     [&](const json::Object& object) { put_object(out, object); },
                 });
  if (op.validation == kValidationNote) {
    out += '=';
  } else {
    put_text(out, op.validation);
  }
  return out;
}

std::optional<Operation> decode_record(std::string_view text) {
  Reader in(text);
  Operation op;
  each_field(op, Overloaded{
                     [&](std::string& field) { field = in.text(); },
                     [&](std::vector<std::string>& items) { items = in.list(); },
                     [&](bool& flag) { flag = in.flag(); },
                     [&](json::Object& object) { object = in.object(); },
                 });
  if (!in.accept('=')) op.validation = in.text();
  if (!in.done()) return std::nullopt;
  return op;
}

}  // namespace tarn::catalog
