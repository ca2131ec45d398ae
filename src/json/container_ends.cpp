#include "json/container_ends.h"

#include <algorithm>

namespace tarn::json {

namespace {

// 1 MiB of notes at most: a text can hold millions of small containers.
constexpr std::size_t kMostSpans = 65536;

}  // namespace

void ContainerEnds::add(std::size_t open, std::size_t close) {
  if (spans_.size() < kMostSpans) spans_.push_back(Span{open, close});
}

void ContainerEnds::attach(std::string_view text) {
  // Containers are noted as they close, inner ones before the outer.
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.open < b.open; });
  base_ = text.data();
  size_ = text.size();
}

const char* ContainerEnds::close_of(const char* p) const {
  if (base_ == nullptr || spans_.empty() || p < base_ || p >= base_ + size_) return nullptr;
  const auto offset = static_cast<std::uint64_t>(p - base_);
  auto it = std::lower_bound(spans_.begin(), spans_.end(), offset,
                             [](const Span& s, std::uint64_t at) { return s.open < at; });
  if (it == spans_.end() || it->open != offset || it->close >= size_) return nullptr;
  return base_ + it->close;
}

}  // namespace tarn::json
