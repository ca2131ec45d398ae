// Copying and comparing short runs of bytes without a call: a run of 4 to
// 16 bytes is read as its first and last word, which overlap when the run
// is shorter than two words, so nothing outside the run is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarn {

namespace short_bytes_detail {

template <typename Word>
struct Ends {
  Word head;
  Word tail;
};

template <typename Word>
Ends<Word> load_ends(const char* p, std::size_t n) {
  Ends<Word> ends{};
  std::memcpy(&ends.head, p, sizeof(Word));
  std::memcpy(&ends.tail, p + n - sizeof(Word), sizeof(Word));
  return ends;
}

template <typename Word>
void store_ends(char* p, std::size_t n, Ends<Word> ends) {
  std::memcpy(p, &ends.head, sizeof(Word));
  std::memcpy(p + n - sizeof(Word), &ends.tail, sizeof(Word));
}

template <typename Word>
bool same_ends(const char* a, const char* b, std::size_t n) {
  const Ends<Word> x = load_ends<Word>(a, n);
  const Ends<Word> y = load_ends<Word>(b, n);
  return x.head == y.head && x.tail == y.tail;
}

}  // namespace short_bytes_detail

inline void copy_bytes(char* to, const char* from, std::size_t n) {
  using namespace short_bytes_detail;
  if (n >= 8 && n <= 16) {
    store_ends(to, n, load_ends<std::uint64_t>(from, n));
  } else if (n >= 4 && n < 8) {
    store_ends(to, n, load_ends<std::uint32_t>(from, n));
  } else {
    std::memcpy(to, from, n);
  }
}

inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  using namespace short_bytes_detail;
  if (n >= 8 && n <= 16) return same_ends<std::uint64_t>(a, b, n);
  if (n >= 4 && n < 8) return same_ends<std::uint32_t>(a, b, n);
  return std::memcmp(a, b, n) == 0;
}

}  // namespace tarn
