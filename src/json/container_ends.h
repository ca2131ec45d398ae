// Where the large lists and objects of a text close, noted while the text
// was checked (text_validator.h), so that reading it in place (raw_text.h)
// steps over a large container at once instead of scanning its bytes; and
// where some elements of long lists begin, so that such a list can be
// written in pieces on more than one thread (raw_encode.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn::json {

class ContainerEnds {
 public:
  // Notes that the container opening at offset `open` closes at offset
  // `close` (its last byte). Past a bounded number of notes the rest are
  // dropped: they only save time.
  void add(std::size_t open, std::size_t close);
  // Notes that an element of the list opening at offset `list` begins at
  // offset `at` or after it, past space only.
  void add_element_start(std::size_t list, std::size_t at);
  // Makes the notes readable in `text`, the text they were taken from.
  void attach(std::string_view text);
  // The closing bracket of the container whose opening one is at `p`, or
  // null when none was noted.
  const char* close_of(const char* p) const;
  // The noted element starts of the list whose opening bracket is at `p`,
  // in text order (each may be followed by space before its element).
  std::vector<const char*> element_starts(const char* p) const;

 private:
  struct Span {
    std::uint64_t open;
    std::uint64_t close;
  };
  std::vector<Span> spans_;  // by open, once attached
  std::vector<Span> element_starts_;  // list and element offsets, by list and then element, once attached
  const char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tarn::json
