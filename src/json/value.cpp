#include "json/value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

void Value::destroy() noexcept {
  switch (storage()) {
    case kHeap: std::free(pointer<char>()); break;
    case kArray: delete pointer<Array>(); break;
    case kObject: delete pointer<Object>(); break;
    default: break;
  }
  set_tag(kNull, 0);
}

void Value::copy_from(const Value& other) {
  switch (other.storage()) {
    case kHeap: new (this) Value(other.as_string()); break;
    case kArray: new (this) Value(other.as_array()); break;
    case kObject: new (this) Value(other.as_object()); break;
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

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::null: return true;
    case Value::Kind::boolean: return a.as_bool() == b.as_bool();
    case Value::Kind::number: return a.as_number() == b.as_number();
    case Value::Kind::string: return a.as_string() == b.as_string();
    case Value::Kind::array: return a.as_array() == b.as_array();
    case Value::Kind::object: return a.as_object() == b.as_object();
  }
  return false;
}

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
    if (other == nullptr || !(*other == m.value)) return false;
  }
  return true;
}

}  // namespace tarn::json
