/*
 * Holds a JSON value in a fixed block of raw bytes plus a tag. Numbers, booleans and short strings
 * sit in the bytes themselves. Longer strings get their own malloc'd copy or a shared block with
 * an atomic owner count, lists sit behind a pointer to an Array, and objects are an Object placed
 * in the bytes. Copying and destroying nested lists and objects walk a worklist instead of
 * recursing. An Object keeps its members in one realloc'd block after a size and capacity header
 * and moves them as plain bytes; a record keeps them in the order set and searches linearly, while
 * a plain object keeps them sorted by key and drops repeated keys.
 */
#include "json/value.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace tarn::json {

// The pointer's bytes go at the start of raw_; for heap and shared strings a 32-bit size follows
// at offset 8.
void Value::set_pointer(const void* p) noexcept { std::memcpy(raw_, &p, sizeof p); }

namespace {

// The block of a shared text: its count of owners, then its bytes.
struct SharedText {
  // Starts at 1 for the maker; each copy adds one and each destroy takes one, and whoever takes
  // the last frees the block.
  std::atomic<std::size_t> owners;
};

}  // namespace

Value::Value(double n) noexcept {
  std::memcpy(raw_, &n, sizeof n);
  set_tag(kNumber, 0);
}

Value::Value(std::string_view s) {
  // Strings of at most kInlineMax bytes live in raw_ with their length as the tag's extra byte and
  // need no allocation; longer ones get a malloc'd copy owned by this value alone.
  if (s.size() <= kInlineMax) {
    // An empty view may carry no address at all, which memcpy must not see.
    if (!s.empty()) std::memcpy(raw_, s.data(), s.size());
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

// Unlike a kHeap string, copying the result only adds an owner instead of copying the bytes, which
// start kSharedHeader bytes into the block.
Value Value::shared_text(std::string_view s) {
  if (s.size() <= kInlineMax) return Value(s);
  static_assert(sizeof(SharedText) == kSharedHeader);
  void* memory = std::malloc(kSharedHeader + s.size());
  if (memory == nullptr) throw std::bad_alloc();
  auto* text = new (memory) SharedText{1};
  std::memcpy(static_cast<char*>(memory) + kSharedHeader, s.data(), s.size());
  Value v;
  v.set_pointer(text);
  auto size = static_cast<std::uint32_t>(s.size());
  std::memcpy(v.raw_ + 8, &size, sizeof size);
  v.set_tag(kShared, 0);
  return v;
}

// A list lives on the heap behind a pointer, while an Object fits in raw_ and is placed there
// directly.
Value::Value(Array a) {
  set_pointer(new Array(std::move(a)));
  set_tag(kArray, 0);
}

Value::Value(Object o) noexcept {
  new (raw_) Object(std::move(o));
  set_tag(kObject, 0);
}

Value::Value(const Value& other) { copy_from(other); }

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    // Copying before moving leaves *this unchanged if the copy throws.
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Moves only direct children that are lists or objects into work; scalars and strings stay and go
// with their parent.
void Value::detach_containers(Value& v, std::vector<Value>& work) {
  if (v.storage() == kArray) {
    for (Value& e : v.as_array()) {
      if (e.storage() == kArray || e.storage() == kObject) work.push_back(std::move(e));
    }
  } else if (v.storage() == kObject) {
    for (Member& m : v.as_object()) {
      if (m.value.storage() == kArray || m.value.storage() == kObject) work.push_back(std::move(m.value));
    }
  }
}

void Value::destroy() noexcept {
  switch (storage()) {
    case kHeap: std::free(pointer<char>()); break;
    case kShared: {
      auto* text = pointer<SharedText>();
      // acq_rel so that the owner freeing the block sees every other owner's last use; the add in
      // copy_from can be relaxed because the copier already holds an owner.
      if (text->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        text->~SharedText();
        std::free(text);
      }
      break;
    }
    case kArray:
    case kObject: {
      // Nested lists and objects move to a worklist before their parent
      // goes, so that each one is released with only scalars inside.
      try {
        std::vector<Value> work;
        detach_containers(*this, work);
        // Each popped container has its own nested containers moved to work before it goes out of
        // scope at the end of the loop body. For [[[1]]], the middle list is moved out of the
        // root, then the innermost out of the middle, and each is freed with its containers
        // already gone.
        while (!work.empty()) {
          Value next = std::move(work.back());
          work.pop_back();
          detach_containers(next, work);
        }
      } catch (...) {  // NOLINT(bugprone-empty-catch): out of memory, the rest goes recursively
      }
      // The root's own storage goes last, after its nested containers were moved out.
      if (storage() == kArray) {
        delete pointer<Array>();
      } else {
        as_object().~Object();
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
    Object o = source.as_object().is_record() ? Object::record() : Object();
    // The reserve matters for objects: append never grows the block.
    o.reserve(source.as_object().size());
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
      // Scalars and strings are copied at once; each nested container gets an empty shell that is
      // queued and filled later.
      for (const Value& e : source->as_array()) out.push_back(is_container(e) ? shell(e) : Value(e));
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (is_container(out[i])) work.emplace_back(&out[i], &source->as_array()[i]);
      }
    } else {
      Object& out = target->as_object();
      const Member* in = source->as_object().begin();
      // In order already, and the shell has the room.
      for (const Member& m : source->as_object()) out.append(Member{m.name, is_container(m.value) ? shell(m.value) : Value(m.value)});
      for (std::size_t i = 0; i < out.size(); ++i) {
        // in[i] matches out[i] because members were appended in the source's order.
        if (is_container(out.begin()[i].value)) work.emplace_back(&out.begin()[i].value, &in[i].value);
      }
    }
  }
  return root;
}

void Value::copy_from(const Value& other) {
  switch (other.storage()) {
    // Placement new: this must hold nothing yet, as in the copy constructor; a heap string gets
    // its own copy of the bytes.
    case kHeap: new (this) Value(other.as_string()); break;
    case kShared:
      other.pointer<SharedText>()->owners.fetch_add(1, std::memory_order_relaxed);
      std::memcpy(raw_, other.raw_, sizeof raw_);
      break;
    case kArray:
    case kObject: new (this) Value(copy_tree(other)); break;
    // Every other storage owns nothing outside raw_, so its bytes are the copy.
    default: std::memcpy(raw_, other.raw_, sizeof raw_); break;
  }
}

// Asking for the wrong kind gives false, or 0 in as_number, rather than failing.
bool Value::as_bool() const noexcept { return storage() == kBool && extra() != 0; }

double Value::as_number() const noexcept {
  if (storage() != kNumber) return 0;
  double n = 0;
  std::memcpy(&n, raw_, sizeof n);
  return n;
}


const Array& Value::as_array() const noexcept { return *pointer<const Array>(); }
Array& Value::as_array() noexcept { return *pointer<Array>(); }
const Object& Value::as_object() const noexcept { return *std::launder(reinterpret_cast<const Object*>(raw_)); }
Object& Value::as_object() noexcept { return *std::launder(reinterpret_cast<Object*>(raw_)); }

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
  // Reached only for a kind outside the enumerators.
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
    // Numbers compare as doubles, so 0 and -0 are equal.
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
    // shallow_equal has already checked kinds and sizes, so ys[i] exists for each i.
    if (x->is_array()) {
      const Array& xs = x->as_array();
      const Array& ys = y->as_array();
      for (std::size_t i = 0; i < xs.size(); ++i) work.emplace_back(&xs[i], &ys[i]);
    } else if (x->is_object()) {
      for (const Member& m : x->as_object()) {
        // Sizes are equal, so when keys within an object are distinct, finding each of x's keys in
        // y means both hold the same keys.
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

// Members are placed in malloc'd memory, whose alignment covers max_align_t.
static_assert(alignof(Member) <= alignof(std::max_align_t) && sizeof(Value) % alignof(Member) == 0);

// Members are moved within and between blocks as plain bytes, as a Value's
// own move is: a Value never points into itself.
Member* Object::data() const noexcept {
  Block* b = block();
  return b == nullptr ? nullptr : reinterpret_cast<Member*>(reinterpret_cast<char*>(b) + sizeof(Block));
}

// Grows the block to exactly `capacity` members and never shrinks it; counts are 32-bit, so more
// than UINT32_MAX is refused. The record bit is carried over in bits_.
void Object::reserve(std::size_t capacity) {
  Block* b = block();
  if (capacity <= (b == nullptr ? 0 : b->capacity)) return;
  if (capacity > UINT32_MAX) throw std::length_error("object too large");
  // realloc of a null block allocates a fresh one, whose size is then set to 0.
  void* grown = std::realloc(static_cast<void*>(b), sizeof(Block) + capacity * sizeof(Member));
  if (grown == nullptr) throw std::bad_alloc();
  auto* nb = static_cast<Block*>(grown);
  if (b == nullptr) nb->size = 0;
  nb->capacity = static_cast<std::uint32_t>(capacity);
  bits_ = reinterpret_cast<std::uintptr_t>(nb) | (bits_ & kRecordBit);
}

// Does not grow: the caller must have reserved room for one more member.
void Object::append(Member&& member) noexcept {
  new (data() + size()) Member(std::move(member));
  ++block()->size;
}

void Object::insert_at(std::size_t index, Member&& member) {
  const std::size_t n = size();
  // An absent or full block grows to 4 members, then doubles: a full object of 4 becomes 8. index
  // must be at most size().
  if (block() == nullptr || n == block()->capacity) reserve(n < 2 ? 4 : n * 2);
  Member* at = data() + index;
  // The members from index on slide up one slot as raw bytes, and the new one is built in the gap.
  std::memmove(static_cast<void*>(at + 1), static_cast<const void*>(at), (n - index) * sizeof(Member));
  new (at) Member(std::move(member));
  ++block()->size;
}

// Leaves an empty object of the same kind, record or plain.
void Object::release() noexcept {
  Block* b = block();
  if (b == nullptr) return;
  for (Member& m : *this) m.~Member();
  std::free(static_cast<void*>(b));
  bits_ &= kRecordBit;
}

// If copying a member throws, the members already appended are destroyed and the block freed
// before rethrowing.
Object::Object(const Object& other) : bits_(other.bits_ & kRecordBit) {
  try {
    reserve(other.size());
    for (const Member& m : other) append(Member(m));
  } catch (...) {
    release();
    throw;
  }
}

Object& Object::operator=(const Object& other) {
  if (this != &other) {
    Object copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Takes other's block and record bit; other is left empty but keeps its own kind.
Object& Object::operator=(Object&& other) noexcept {
  if (this != &other) {
    release();
    bits_ = other.bits_;
    other.bits_ &= kRecordBit;
  }
  return *this;
}

// A plain object: set keeps members sorted, and a later repeated key replaces the earlier one's
// value.
Object::Object(std::initializer_list<std::pair<std::string_view, Value>> members) {
  for (const auto& [key, value] : members) set(key, value);
}

Object Object::record() noexcept {
  Object o;
  o.bits_ = kRecordBit;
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
  // A record keeps insertion order: an existing key's value is replaced in place, a new key goes
  // at the end.
  if (is_record()) {
    if (Value* existing = find(key)) {
      *existing = std::move(value);
      return;
    }
    insert_at(size(), Member{Value(key), std::move(value)});
    return;
  }
  // Plain objects are sorted, so binary search finds the key's place and a new member is inserted
  // there to keep the order.
  Member* it = std::lower_bound(begin(), end(), key, key_less);
  if (it != end() && it->key() == key) {
    it->value = std::move(value);
    return;
  }
  // The member is made before any growth: `key` may lie in this object.
  Member member{Value(key), std::move(value)};
  insert_at(static_cast<std::size_t>(it - begin()), std::move(member));
}

bool Object::erase(std::string_view key) {
  // A linear scan, which works for both kinds; the members after it slide down one slot as bytes.
  // Erasing the second of five moves three.
  for (Member* it = begin(); it != end(); ++it) {
    if (it->key() == key) {
      const auto after = static_cast<std::size_t>(end() - it - 1);
      it->~Member();
      std::memmove(static_cast<void*>(it), static_cast<const void*>(it + 1), after * sizeof(Member));
      --block()->size;
      return true;
    }
  }
  return false;
}

const Value* Object::find(std::string_view key) const noexcept {
  // Records are searched in order, plain objects by binary search over their sorted keys.
  if (is_record()) {
    for (const Member& m : *this) {
      if (m.key() == key) return &m.value;
    }
    return nullptr;
  }
  const Member* it = std::lower_bound(begin(), end(), key, key_less);
  return it != end() && it->key() == key ? &it->value : nullptr;
}

Value* Object::find(std::string_view key) noexcept {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

// The members are moved out of the vector, which then destroys what is left of them.
void Object::assign(std::vector<Member> members) { assign(members.data(), members.data() + members.size()); }

void Object::assign(Member* first, Member* last) {
  // Releases the current members, moves the new ones in, and sorts a plain object, which also
  // drops its repeated keys.
  release();
  reserve(static_cast<std::size_t>(last - first));
  for (; first != last; ++first) append(std::move(*first));
  if (!is_record()) sort_plain();
}

namespace {
// Byte order of keys; most keys differ in their first byte.
bool key_before(std::string_view a, std::string_view b) noexcept {
  // Comparing first bytes as unsigned char gives the same order as string_view's <, which also
  // compares bytes unsigned, so this quick path agrees with `less`.
  if (!a.empty() && !b.empty() && a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  return a < b;
}
}  // namespace

void Object::sort_plain() {
  Member* first = begin();
  const std::size_t n = size();
  auto less = [](const Member& a, const Member& b) { return a.key() < b.key(); };
  // Set when two members share a key; otherwise the dropping pass is skipped.
  bool repeated = false;
  if (n <= kSmallSort) {
    // Objects are small: their keys are sorted as an order of positions,
    // and the members then moved once, as bytes, into that order.
    std::string_view keys[kSmallSort];
    std::uint8_t order[kSmallSort];
    bool moved = false;
    // An insertion sort of positions that stops before equal keys, so equal keys keep their input
    // order and a repeated key lands right after its twin, where the check below sees it.
    for (std::size_t i = 0; i < n; ++i) {
      keys[i] = first[i].key();
      std::size_t j = i;
      while (j > 0 && key_before(keys[i], keys[order[j - 1]])) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = static_cast<std::uint8_t>(i);
      // moved stays false when the keys were already in order, and then no member is touched.
      moved = moved || j != i;
      repeated = repeated || (j > 0 && keys[order[j - 1]] == keys[i]);
    }
    if (moved) {
      alignas(Member) unsigned char sorted[kSmallSort * sizeof(Member)];
      // Members move as bytes, so copying through a buffer moves each one once without running its
      // move.
      for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(sorted + i * sizeof(Member), static_cast<const void*>(first + order[i]), sizeof(Member));
      }
      std::memcpy(static_cast<void*>(first), sorted, n * sizeof(Member));
    }
  } else {
    // stable_sort keeps equal keys in input order; repeated keys are not tracked here, so the pass
    // below always runs.
    std::stable_sort(first, first + n, less);
    repeated = true;
  }
  if (!repeated) return;
  // Of repeated keys the last one wins, as when decoding into a map.
  Member* last = first + n;
  Member* out = first;
  // Of each run of equal keys only the last, the latest in input order, is kept: keys a(1), a(2),
  // b become a(2), b with size 2.
  for (Member* it = first; it != last; ++it) {
    Member* next = it + 1;
    if (next != last && next->key() == it->key()) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  if (out == last) return;
  // The moved-from tail is destroyed and the size cut to the kept members.
  for (Member* p = out; p != last; ++p) p->~Member();
  block()->size = static_cast<std::uint32_t>(out - first);
}

bool operator==(const Object& a, const Object& b) {
  // Equal when sizes match and each key of a has a deeply equal value in b; member order does not
  // matter.
  if (a.size() != b.size()) return false;
  for (const Member& m : a) {
    const Value* other = b.find(m.key());
    if (other == nullptr || !deep_equal(m.value, *other)) return false;
  }
  return true;
}

}  // namespace tarn::json
