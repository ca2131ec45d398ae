#include "json/value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace tarn::json {

template <class P>
P* Value::pointer() const noexcept {
  P* p = nullptr;
  std::memcpy(&p, raw_, sizeof p);
  return p;
}

void Value::set_pointer(const void* p) noexcept { std::memcpy(raw_, &p, sizeof p); }

Value::Value(double n) noexcept {
  std::memcpy(raw_, &n, sizeof n);
  set_tag(kNumber, 0);
}

Value::Value(std::string_view s) {
  if (s.size() <= kInlineMax) {
    std::memcpy(raw_, s.data(), s.size());
    set_tag(kInline, static_cast<std::uint8_t>(s.size()));
    return;
  }
  auto* data = static_cast<char*>(std::malloc(s.size()));
  if (data == nullptr) throw std::bad_alloc();
  std::memcpy(data, s.data(), s.size());
  set_pointer(data);
  auto size = static_cast<std::uint32_t>(s.size());
  std::memcpy(raw_ + 8, &size, sizeof size);
  set_tag(kHeap, 0);
}

Value::Value(Array a) {
  set_pointer(new Array(std::move(a)));
  set_tag(kArray, 0);
}

Value::Value(Object o) {
  set_pointer(new Object(std::move(o)));
  set_tag(kObject, 0);
}

Value::Value(const Value& other) { copy_from(other); }

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void Value::detach_containers(Value& v, std::vector<Value>& work) {
  if (v.storage() == kArray) {
    for (Value& e : v.as_array()) {
      if (e.storage() == kArray || e.storage() == kObject) work.push_back(std::move(e));
    }
  } else if (v.storage() == kObject) {
    for (Member& m : v.as_object().members_) {
      if (m.value.storage() == kArray || m.value.storage() == kObject) work.push_back(std::move(m.value));
    }
  }
}

void Value::destroy() noexcept {
  switch (storage()) {
    case kHeap: std::free(pointer<char>()); break;
    case kArray:
    case kObject: {
      // Nested lists and objects move to a worklist before their parent
      // goes, so that each one is released with only scalars inside.
      try {
        std::vector<Value> work;
        detach_containers(*this, work);
        while (!work.empty()) {
          Value next = std::move(work.back());
          work.pop_back();
          detach_containers(next, work);
        }
      } catch (...) {  // NOLINT(bugprone-empty-catch): out of memory, the rest goes recursively
      }
      if (storage() == kArray) {
        delete pointer<Array>();
      } else {
        delete pointer<Object>();
      }
      break;
    }
    default: break;
  }
  set_tag(kNull, 0);
}

Value Value::copy_tree(const Value& other) {
  // Each container is made with its scalars and empty stand-ins for its
  // containers; the stand-ins are filled from the worklist. A stand-in's
  // address is stable once its parent is complete.
  auto shell = [](const Value& source) {
    if (source.storage() == kArray) {
      Array a;
      a.reserve(source.as_array().size());
      return Value(std::move(a));
    }
    Object o;
    o.record_ = source.as_object().record_;
    o.members_.reserve(source.as_object().size());
    return Value(std::move(o));
  };
  auto is_container = [](const Value& v) { return v.storage() == kArray || v.storage() == kObject; };
  Value root = shell(other);
  std::vector<std::pair<Value*, const Value*>> work{{&root, &other}};
  while (!work.empty()) {
    auto [target, source] = work.back();
    work.pop_back();
    if (source->storage() == kArray) {
      Array& out = target->as_array();
      for (const Value& e : source->as_array()) out.push_back(is_container(e) ? shell(e) : e);
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (is_container(out[i])) work.emplace_back(&out[i], &source->as_array()[i]);
      }
    } else {
      std::vector<Member>& out = target->as_object().members_;
      for (const Member& m : source->as_object()) out.push_back(Member{m.name, is_container(m.value) ? shell(m.value) : m.value});
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (is_container(out[i].value)) work.emplace_back(&out[i].value, &source->as_object().members_[i].value);
      }
    }
  }
  return root;
}

void Value::copy_from(const Value& other) {
  switch (other.storage()) {
    case kHeap: new (this) Value(other.as_string()); break;
    case kArray:
    case kObject: new (this) Value(copy_tree(other)); break;
    default: std::memcpy(raw_, other.raw_, sizeof raw_); break;
  }
}

Value::Kind Value::kind() const noexcept {
  switch (storage()) {
    case kNull: return Kind::null;
    case kBool: return Kind::boolean;
    case kNumber: return Kind::number;
    case kInline:
    case kHeap: return Kind::string;
    case kArray: return Kind::array;
    case kObject: return Kind::object;
  }
  return Kind::null;
}

bool Value::as_bool() const noexcept { return storage() == kBool && extra() != 0; }

double Value::as_number() const noexcept {
  if (storage() != kNumber) return 0;
  double n = 0;
  std::memcpy(&n, raw_, sizeof n);
  return n;
}

std::string_view Value::as_string() const noexcept {
  if (storage() == kInline) return {reinterpret_cast<const char*>(raw_), extra()};
  if (storage() == kHeap) {
    std::uint32_t size = 0;
    std::memcpy(&size, raw_ + 8, sizeof size);
    return {pointer<const char>(), size};
  }
  return {};
}

const Array& Value::as_array() const noexcept { return *pointer<const Array>(); }
Array& Value::as_array() noexcept { return *pointer<Array>(); }
const Object& Value::as_object() const noexcept { return *pointer<const Object>(); }
Object& Value::as_object() noexcept { return *pointer<Object>(); }

const Value* Value::find(std::string_view key) const noexcept {
  return is_object() ? as_object().find(key) : nullptr;
}

Value* Value::find(std::string_view key) noexcept { return is_object() ? as_object().find(key) : nullptr; }

std::string_view Value::string_or(std::string_view fallback) const noexcept {
  return is_string() ? as_string() : fallback;
}

std::string_view kind_name(const Value& value) noexcept {
  switch (value.kind()) {
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return "bool";
    case Value::Kind::number: return "number";
    case Value::Kind::string: return "string";
    case Value::Kind::array: return "array";
    case Value::Kind::object: return "object";
  }
  return "value";
}

namespace {

// Compares the scalars of two values, and the sizes of two containers;
// the elements of containers are left to the caller.
bool shallow_equal(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::null: return true;
    case Value::Kind::boolean: return a.as_bool() == b.as_bool();
    case Value::Kind::number: return a.as_number() == b.as_number();
    case Value::Kind::string: return a.as_string() == b.as_string();
    case Value::Kind::array: return a.as_array().size() == b.as_array().size();
    case Value::Kind::object: return a.as_object().size() == b.as_object().size();
  }
  return false;
}

// Every pair of values below two equal-sized containers, walked with a
// worklist; objects are matched by key.
bool deep_equal(const Value& a, const Value& b) {
  std::vector<std::pair<const Value*, const Value*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (!shallow_equal(*x, *y)) return false;
    if (x->is_array()) {
      const Array& xs = x->as_array();
      const Array& ys = y->as_array();
      for (std::size_t i = 0; i < xs.size(); ++i) work.emplace_back(&xs[i], &ys[i]);
    } else if (x->is_object()) {
      for (const Member& m : x->as_object()) {
        const Value* other = y->as_object().find(m.key());
        if (other == nullptr) return false;
        work.emplace_back(&m.value, other);
      }
    }
  }
  return true;
}

}  // namespace

bool operator==(const Value& a, const Value& b) { return deep_equal(a, b); }

Object::Object(std::initializer_list<std::pair<std::string_view, Value>> members) {
  for (const auto& [key, value] : members) set(key, value);
}

Object Object::record() {
  Object o;
  o.record_ = true;
  return o;
}

Object Object::record(std::initializer_list<std::pair<std::string_view, Value>> members) {
  Object o = record();
  for (const auto& [key, value] : members) o.set(key, value);
  return o;
}

namespace {
bool key_less(const Member& m, std::string_view key) { return m.key() < key; }
}  // namespace

void Object::set(std::string_view key, Value value) {
  if (record_) {
    if (Value* existing = find(key)) {
      *existing = std::move(value);
    } else {
      members_.push_back(Member{Value(key), std::move(value)});
    }
    return;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->key() == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, Member{Value(key), std::move(value)});
  }
}

bool Object::erase(std::string_view key) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->key() == key) {
      members_.erase(it);
      return true;
    }
  }
  return false;
}

const Value* Object::find(std::string_view key) const noexcept {
  if (record_) {
    for (const Member& m : members_) {
      if (m.key() == key) return &m.value;
    }
    return nullptr;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  return it != members_.end() && it->key() == key ? &it->value : nullptr;
}

Value* Object::find(std::string_view key) noexcept {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

void Object::assign(std::vector<Member> members) {
  members_ = std::move(members);
  if (record_) return;
  auto less = [](const Member& a, const Member& b) { return a.key() < b.key(); };
  if (members_.size() <= 32) {
    // Objects are small: a stable insertion sort needs no scratch memory.
    for (std::size_t i = 1; i < members_.size(); ++i) {
      if (!less(members_[i], members_[i - 1])) continue;
      Member m = std::move(members_[i]);
      std::size_t j = i;
      while (j > 0 && less(m, members_[j - 1])) {
        members_[j] = std::move(members_[j - 1]);
        --j;
      }
      members_[j] = std::move(m);
    }
  } else {
    std::stable_sort(members_.begin(), members_.end(), less);
  }
  // Of repeated keys the last one wins, as when decoding into a map.
  auto out = members_.begin();
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    auto next = it + 1;
    if (next != members_.end() && next->key() == it->key()) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  members_.erase(out, members_.end());
}

bool operator==(const Object& a, const Object& b) {
  if (a.size() != b.size()) return false;
  for (const Member& m : a) {
    const Value* other = b.find(m.key());
    if (other == nullptr || !deep_equal(m.value, *other)) return false;
  }
  return true;
}

}  // namespace tarn::json
