// A short constant text held in place, for tables of constants. A table of
// std::string_view holds pointers, which a position-independent program
// must relocate at every start (and so copy the table's pages); a table of
// InlineText holds only bytes and stays shared, read-only data.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarn {

template <std::size_t Capacity>
struct InlineText {
  char bytes[Capacity] = {};
  std::size_t size = 0;

  template <std::size_t N>
  consteval InlineText(const char (&text)[N]) : size(N - 1) {  // NOLINT(google-explicit-constructor)
    static_assert(N - 1 <= Capacity, "text longer than the table's capacity");
    for (std::size_t i = 0; i < N - 1; ++i) bytes[i] = text[i];
  }

  constexpr std::string_view view() const noexcept { return {bytes, size}; }
  constexpr operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
};

}  // namespace tarn
