// Writing a valid JSON text exactly as the encoder (encode.h) writes the
// value it decodes to: keys sorted and the last of repeated keys kept,
// numbers in their shortest form, strings escaped alike. The text is read
// in place, so a large answer is written without a decoded tree.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "json/encode.h"
#include "json/raw_text.h"
#include "util/error.h"
#include "util/short_bytes.h"
#include "util/writer.h"

namespace tarn::json {

class RawEncoder {
 public:
  // Appends to `out`; with a writer, `out` is handed to it whenever it
  // grows past a chunk, and emptied.
  RawEncoder(std::string& out, EncodeOptions options, Writer* writer = nullptr);
  RawEncoder(const RawEncoder&) = delete;
  RawEncoder& operator=(const RawEncoder&) = delete;

  // Writes `value` as if it stood `depth` levels deep in an indented
  // document (the layout of its inner lines; the first line is not indented).
  // With a writer, a long list whose element starts were noted is written
  // in pieces on several threads (util/pieces_in_order.h), the same bytes.
  void value(const RawValue& value, int depth = 0);
  // Writes the elements of a list `depth` levels deep, each after its
  // separator (the first one's as the list's first element when `leading`),
  // from the one at `first` up to the one at `stop`, or to the list's
  // close when `stop` is null; returns where it stopped, at `stop` or at
  // the close. `end` and `ends` are those of the whole text.
  const char* elements(const char* first, const char* stop, const char* end, const ContainerEnds* ends, int depth,
                       bool leading);
  // As elements(), but each element compact on a line of its own (NDJSON).
  const char* lines(const char* first, const char* stop, const char* end, const ContainerEnds* ends);
  // Appends to `out` from now on (an encoder kept for many outputs keeps
  // the room it has made).
  void output_to(std::string& out) { out_ = &out; }
  // Hands what is left to the writer; the first failed write's error.
  Error finish();
  // Hands `out` to the writer when it holds a chunk or more.
  void flush_when_full();

 private:
  // Members and open containers are made in place in their vectors, a field
  // at a time: one built on the stack and copied in is read back in halves
  // of fields just stored, which stalls.
  struct Member {
    std::string_view key;   // decoded
    const char* quoted;     // the key's quoted text when it is written as it is, else null
    const char* value;
    const char* value_end;  // for strings and numbers, else null
    bool as_is;             // a string written as it stands
    std::uint32_t index;    // in text order
  };
  struct Open {
    bool object;
    std::size_t next;   // the index of the next element or member
    std::size_t base;   // objects: where the members begin in members_
    std::size_t count;  // objects: how many
    std::size_t keys;   // objects: decoded keys held before this one's
    const char* at;     // lists: the next element; objects: the close
    // Objects: the members' places in text order, in the order they are
    // written (a remembered order); null when members_ holds them sorted.
    const std::uint32_t* order;
  };

  // The rows of a list mostly hold the same keys in the same order: the
  // keys (text order, end to end) of the last object sorted at a depth, and
  // the order found.
  struct KeyOrder {
    std::string keys;
    std::vector<std::uint32_t> key_sizes;
    std::vector<std::uint8_t> written_as_is;  // keys whose quoted text is written as it stands
    std::vector<std::uint32_t> order;
  };

  static Open& push_open(std::vector<Open>& open, bool object, const char* at);
  void write_value(const char* p, int base_depth);
  const char* each_element(const char* first, const char* stop, int depth, bool leading, bool as_lines);
  const char* list_in_pieces(const char* open, const std::vector<const char*>& bounds, int depth);
  std::size_t open_object(const char* p, const char*& close, const std::uint32_t*& order, std::size_t depth);
  const std::uint32_t* order_members(std::size_t base, KeyOrder* last);
  bool same_keys(std::size_t base, const KeyOrder& last) const;
  void string(const char* p);
  void number(const char* p, const char* end);
  void separator(bool first, int depth);
  void newline(int depth);

  // Output is written through a pointer into room made ahead, not by
  // appending to a string, which checks and grows for every short piece;
  // it goes to `out_` (or the writer) when a value is done or a chunk full.
  void make_room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - at_) < n) grow(n);
  }
  void put(std::string_view bytes) {
    make_room(bytes.size());
    copy_bytes(at_, bytes.data(), bytes.size());  // most pieces are short
    at_ += bytes.size();
  }
  void put(char c) {
    make_room(1);
    *at_++ = c;
  }
  void put_escaped(std::string_view text);
  void grow(std::size_t n);
  // Appends what the room holds to `out_`.
  void hand_over();
  // Hands `out_` and the room to the writer (without one, to `out_`).
  void flush();
  static constexpr std::size_t kRoomSlack = 4096;

  std::string* out_;
  std::string room_;
  char* at_ = nullptr;     // where the next byte goes in room_
  char* limit_ = nullptr;  // the end of room_
  std::string escaped_;    // a string or number written by the value encoder
  EncodeOptions options_;
  Writer* writer_;
  Error error_;
  const char* end_ = nullptr;    // the end of the value being written
  const char* after_ = nullptr;  // where the value just written ends
  const ContainerEnds* ends_ = nullptr;  // of the value being written
  // What gathering an object's members found of the value to write next.
  const char* pending_end_ = nullptr;
  bool pending_as_is_ = false;
  std::vector<Open> open_;
  std::vector<Member> members_;
  std::deque<std::string> keys_;  // decoded keys of the open objects (they stay put)
  std::vector<KeyOrder> key_orders_;  // by depth, the first few
  std::string scratch_;
};

}  // namespace tarn::json
