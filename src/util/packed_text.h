// Tables of texts built into the program, stored as places in one text.
//
// A table of std::string_view holds pointers, which a position-independent
// program must relocate at every start, and relocating a page of it copies
// the page. A table of PackedText holds offsets only, so it stays shared,
// read-only data that costs a run nothing until it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace tarn {

struct PackedText {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;

  constexpr std::string_view in(std::string_view text) const { return text.substr(offset, size); }
};

// Positions 0..size() of a table whose operator[] makes each row when it is
// read; the table is a small value (a view) and is copied into the iterator.
template <class Table>
class RowIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = decltype(std::declval<const Table&>()[0]);
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = value_type;

  RowIterator() = default;
  RowIterator(Table table, std::size_t at) : table_(table), at_(at) {}

  value_type operator*() const { return table_[at_]; }
  value_type operator[](difference_type n) const { return table_[at_ + static_cast<std::size_t>(n)]; }
  RowIterator& operator++() { ++at_; return *this; }
  RowIterator operator++(int) { RowIterator old = *this; ++at_; return old; }
  RowIterator& operator--() { --at_; return *this; }
  RowIterator operator--(int) { RowIterator old = *this; --at_; return old; }
  RowIterator& operator+=(difference_type n) { at_ += static_cast<std::size_t>(n); return *this; }
  RowIterator& operator-=(difference_type n) { at_ -= static_cast<std::size_t>(n); return *this; }
  friend RowIterator operator+(RowIterator it, difference_type n) { return it += n; }
  friend RowIterator operator+(difference_type n, RowIterator it) { return it += n; }
  friend RowIterator operator-(RowIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const RowIterator& a, const RowIterator& b) {
    return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
  }
  friend bool operator==(const RowIterator& a, const RowIterator& b) { return a.at_ == b.at_; }
  friend auto operator<=>(const RowIterator& a, const RowIterator& b) { return a.at_ <=> b.at_; }

 private:
  Table table_{};
  std::size_t at_ = 0;
};

// A run of packed texts, read as string views.
class PackedTexts {
 public:
  using iterator = RowIterator<PackedTexts>;

  PackedTexts() = default;
  PackedTexts(std::string_view text, std::span<const PackedText> entries) : text_(text), entries_(entries) {}

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::string_view operator[](std::size_t i) const { return entries_[i].in(text_); }
  iterator begin() const { return {*this, 0}; }
  iterator end() const { return {*this, size()}; }

 private:
  std::string_view text_;
  std::span<const PackedText> entries_;
};

}  // namespace tarn
