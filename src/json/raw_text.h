// Reading a valid JSON text in place, without decoding it into Values: a
// large answer is checked (text_validator.h), narrowed and written out
// from its own bytes. Every function here expects text that is valid.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/container_ends.h"
#include "json/value.h"

namespace tarn::json {

// One value's text, without surrounding space.
class RawValue {
 public:
  // `text` holds one valid value, with or without surrounding space;
  // `ends`, when given, are the noted ends of its large containers (attached
  // to `text`), which this value and those read from it step over at once.
  explicit RawValue(std::string_view text, const ContainerEnds* ends = nullptr);

  Value::Kind kind() const;
  std::string_view text() const { return text_; }
  bool is_array() const { return kind() == Value::Kind::array; }
  bool is_object() const { return kind() == Value::Kind::object; }
  bool is_null() const { return kind() == Value::Kind::null; }

  // The member of an object named `key` (the last one of repeated keys, as
  // decoding keeps it).
  std::optional<RawValue> find(std::string_view key) const;
  // The elements of a list.
  std::size_t size() const;
  std::optional<RawValue> at(std::size_t index) const;

  // The decoded text of a string value.
  void decode_string(std::string& out) const;

  const ContainerEnds* ends() const { return ends_; }

 private:
  RawValue(const char* begin, const char* end, const ContainerEnds* ends)
      : text_(begin, static_cast<std::size_t>(end - begin)), ends_(ends) {}
  friend class RawItems;
  std::string_view text_;
  const ContainerEnds* ends_ = nullptr;
};

// The elements of a list or the members of an object, in text order.
class RawItems {
 public:
  explicit RawItems(const RawValue& container);
  // The members of the object whose opening brace is at `open`, read
  // without finding the object's end first; `text_end` bounds the text.
  static RawItems members_at(const char* open, const char* text_end, const ContainerEnds* ends);
  // Once next() has returned false: the container's closing bracket.
  const char* close() const { return p_; }
  // Moves to the next item; false after the last.
  bool next() { return next_expecting(nullptr); }
  // As next(), for an object whose next key is likely `expected` (a key's
  // text that is its decoded text, as key_as_is() tells): that key is
  // recognised by comparing its bytes, without scanning it.
  bool next_expecting(const std::string* expected);
  // The current member's key is the one expected.
  bool recognised() const { return recognised_; }
  // The current member's key, decoded (into `scratch` when it must be).
  std::string_view key(std::string& scratch) const;
  // The current member's key is its text between the quotes.
  bool key_as_is() const { return key_as_is_; }
  RawValue value() const { return RawValue(value_, value_end_, ends_); }

 private:
  RawItems(const char* from, const char* to, const ContainerEnds* ends)
      : p_(from), end_(to), object_(false), ends_(ends) {}

  const char* p_;    // where the next item (or the close) begins
  const char* end_;  // the container's last byte, its close (read without its end known, the text's last byte)
  bool object_;
  const ContainerEnds* ends_;
  const char* key_ = nullptr;  // the current member's quoted key
  const char* key_end_ = nullptr;
  bool key_as_is_ = false;  // the key's text is its decoded text
  bool recognised_ = false;
  const char* value_ = nullptr;
  const char* value_end_ = nullptr;
};

// Where the pieces of the list opening at `open` begin when element starts
// were noted in it (container_ends.h): its first element, then each noted
// start. Empty when none were: the list is one piece.
std::vector<const char*> list_piece_starts(const char* open, const char* end, const ContainerEnds* ends);
// The element after the one whose last byte is at `last`, or null at the
// list's close or at `stop` (where the next piece begins).
const char* element_after(const char* last, const char* stop, const char* end);

// True when the string whose opening quote is at `p` is `text`, which holds
// no backslash (so a quote after its bytes is the closing one): a key met
// before is recognised by comparing, without scanning it.
bool quotes_exactly(const char* p, const char* end, std::string_view text);

// Where the value beginning at `p` ends; a container noted in `ends` is
// stepped over at once.
const char* skip_value(const char* p, const char* end, const ContainerEnds* ends = nullptr);
const char* skip_space(const char* p, const char* end);
// The quoted text beginning at `p` (at its quote), decoded: a view of the
// text itself when nothing needs decoding, else of `scratch`.
std::string_view string_at(const char* p, const char* end, std::string& scratch);

}  // namespace tarn::json
