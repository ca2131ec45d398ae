// The JSON value type of the program: null, boolean, number (a double),
// text, list and object.
//
// Objects come in two flavours. A plain object keeps its members sorted by
// key bytes, so it is written with keys in ascending byte order whatever
// order they arrived in. A record keeps its members in insertion order, for
// structures whose field order is part of their written form.
//
// A Value is 16 bytes: short texts (up to 14 bytes) are stored inline and an
// object is one pointer to a single block of members, which keeps large
// decoded documents compact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::json {

class Value;
class Object;
using Array = std::vector<Value>;  // NOLINT

class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

  Value() noexcept { set_tag(kNull, 0); }
  Value(std::nullptr_t) noexcept : Value() {}  // NOLINT(google-explicit-constructor)
  Value(bool b) noexcept { set_tag(kBool, b ? 1 : 0); }  // NOLINT(google-explicit-constructor)
  Value(double n) noexcept;                        // NOLINT(google-explicit-constructor)
  Value(int n) noexcept : Value(static_cast<double>(n)) {}  // NOLINT(google-explicit-constructor)
  Value(long n) noexcept : Value(static_cast<double>(n)) {}  // NOLINT(google-explicit-constructor)
  Value(long long n) noexcept : Value(static_cast<double>(n)) {}  // NOLINT(google-explicit-constructor)
  Value(unsigned n) noexcept : Value(static_cast<double>(n)) {}  // NOLINT(google-explicit-constructor)
  Value(unsigned long n) noexcept : Value(static_cast<double>(n)) {}  // NOLINT(google-explicit-constructor)
  Value(unsigned long long n) noexcept : Value(static_cast<double>(n)) {}  // NOLINT(google-explicit-constructor)
  Value(std::string_view s);   // NOLINT(google-explicit-constructor)
  Value(const char* s) : Value(std::string_view(s)) {}  // NOLINT(google-explicit-constructor)
  Value(const std::string& s) : Value(std::string_view(s)) {}  // NOLINT(google-explicit-constructor)
  Value(Array a);              // NOLINT(google-explicit-constructor)
  Value(Object o) noexcept;    // NOLINT(google-explicit-constructor)

  // A text whose bytes are shared, read-only, by all its copies: copying it
  // costs a reference count rather than an allocation. For texts repeated
  // many times over, such as the keys of the records in a long list.
  static Value shared_text(std::string_view s);
  // The longest text a Value holds without an allocation.
  static constexpr std::size_t kInlineMax = 14;

  Value(const Value& other);
  Value(Value&& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.set_tag(kNull, 0);
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      if (storage() >= kHeap) destroy();
      std::memcpy(raw_, other.raw_, sizeof raw_);
      other.set_tag(kNull, 0);
    }
    return *this;
  }
  ~Value() {
    if (storage() >= kHeap) destroy();
  }

  Kind kind() const noexcept {
    switch (storage()) {
      case kNull: return Kind::null;
      case kBool: return Kind::boolean;
      case kNumber: return Kind::number;
      case kInline:
      case kHeap:
      case kShared: return Kind::string;
      case kArray: return Kind::array;
      case kObject: return Kind::object;
    }
    return Kind::null;
  }
  bool is_null() const noexcept { return kind() == Kind::null; }
  bool is_bool() const noexcept { return kind() == Kind::boolean; }
  bool is_number() const noexcept { return kind() == Kind::number; }
  bool is_string() const noexcept { return kind() == Kind::string; }
  bool is_array() const noexcept { return kind() == Kind::array; }
  bool is_object() const noexcept { return kind() == Kind::object; }

  // Accessors; calling one for another kind is a programming error.
  bool as_bool() const noexcept;
  double as_number() const noexcept;
  std::string_view as_string() const noexcept {
    switch (storage()) {
      case kInline: return {reinterpret_cast<const char*>(raw_), extra()};
      case kHeap: return {pointer<const char>(), heap_size()};
      case kShared: return {pointer<const char>() + kSharedHeader, heap_size()};
      default: return {};
    }
  }
  const Array& as_array() const noexcept;
  Array& as_array() noexcept;
  const Object& as_object() const noexcept;
  Object& as_object() noexcept;

  // Lenient lookups: nullptr, empty or the fallback for any other kind.
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  std::string_view string_or(std::string_view fallback = {}) const noexcept;

  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  // Tag byte (the last of the 16): low 4 bits the storage kind, high 4 bits
  // the inline text length or the boolean.
  // Every kind from kHeap on owns memory.
  enum Storage : std::uint8_t { kNull, kBool, kNumber, kInline, kHeap, kArray, kObject, kShared };

  Storage storage() const noexcept { return static_cast<Storage>(raw_[15] & 0x0f); }
  std::uint8_t extra() const noexcept { return raw_[15] >> 4; }
  void set_tag(Storage s, std::uint8_t extra) noexcept { raw_[15] = static_cast<unsigned char>(s | (extra << 4)); }
  // A shared text's count of owners comes before its bytes.
  static constexpr std::size_t kSharedHeader = 8;

  template <class P>
  P* pointer() const noexcept {
    P* p = nullptr;
    std::memcpy(&p, raw_, sizeof p);
    return p;
  }
  void set_pointer(const void* p) noexcept;
  std::uint32_t heap_size() const noexcept {
    std::uint32_t size = 0;
    std::memcpy(&size, raw_ + 8, sizeof size);
    return size;
  }
  void destroy() noexcept;
  void copy_from(const Value& other);
  // Deep trees are copied, compared and released with worklists rather
  // than recursion, so any nesting the reader accepts works on any stack.
  static Value copy_tree(const Value& other);
  static void detach_containers(Value& v, std::vector<Value>& work);

  alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(Value) == 16);

// The kind as decoding errors name it: "null", "bool", "number", "string",
// "array" or "object".
std::string_view kind_name(const Value& value) noexcept;

// One member of an object.
struct Member {
  Value name;  // always a text
  Value value;
  std::string_view key() const noexcept { return name.as_string(); }
};

class Object {
 public:
  Object() noexcept = default;
  Object(std::initializer_list<std::pair<std::string_view, Value>> members);
  Object(const Object& other);
  Object(Object&& other) noexcept : bits_(other.bits_) { other.bits_ &= kRecordBit; }
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object() { release(); }
  // An object that keeps members in insertion order.
  static Object record() noexcept;
  static Object record(std::initializer_list<std::pair<std::string_view, Value>> members);

  bool is_record() const noexcept { return (bits_ & kRecordBit) != 0; }
  std::size_t size() const noexcept { return block() == nullptr ? 0 : block()->size; }
  bool empty() const noexcept { return size() == 0; }

  // Sets `key`, replacing an existing member of that key.
  void set(std::string_view key, Value value);
  // Removes `key`; returns whether it was there.
  bool erase(std::string_view key);
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  const Member* begin() const noexcept { return data(); }
  const Member* end() const noexcept { return data() + size(); }
  Member* begin() noexcept { return data(); }
  Member* end() noexcept { return data() + size(); }

  // Takes members in any order; for a plain object they are sorted and,
  // for repeated keys, the last one wins.
  void assign(std::vector<Member> members);
  // The same, moving the members out of [first, last).
  void assign(Member* first, Member* last);

  friend bool operator==(const Object& a, const Object& b);

 private:
  friend class Value;
  // One allocation holds the count, the room and then the members. The
  // record flag rides in the pointer's lowest bit, so an empty object of
  // either flavour allocates nothing.
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static constexpr std::uintptr_t kRecordBit = 1;
  static constexpr std::size_t kSmallSort = 32;

  Block* block() const noexcept { return reinterpret_cast<Block*>(bits_ & ~kRecordBit); }
  Member* data() const noexcept;
  void reserve(std::size_t capacity);
  // Adds at the end without looking for the key; the room must be there.
  void append(Member&& member) noexcept;
  void insert_at(std::size_t index, Member&& member);
  void sort_plain();
  void release() noexcept;

  std::uintptr_t bits_ = 0;
};

static_assert(sizeof(Object) == sizeof(void*));

}  // namespace tarn::json
