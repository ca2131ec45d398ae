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

void ContainerEnds::add_element_start(std::size_t list, std::size_t at) {
  if (element_starts_.size() < kMostSpans) element_starts_.push_back(Span{list, at});
}

void ContainerEnds::attach(std::string_view text) {
  // Containers are noted as they close, inner ones before the outer.
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.open < b.open; });
  std::sort(element_starts_.begin(), element_starts_.end(),
            [](const Span& a, const Span& b) { return a.open != b.open ? a.open < b.open : a.close < b.close; });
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

std::vector<const char*> ContainerEnds::element_starts(const char* p) const {
  std::vector<const char*> starts;
  if (base_ == nullptr || element_starts_.empty() || p < base_ || p >= base_ + size_) return starts;
  const auto offset = static_cast<std::uint64_t>(p - base_);
  auto it = std::lower_bound(element_starts_.begin(), element_starts_.end(), offset,
                             [](const Span& s, std::uint64_t at) { return s.open < at; });
  for (; it != element_starts_.end() && it->open == offset && it->close < size_; ++it) starts.push_back(base_ + it->close);
  return starts;
}

}  // namespace tarn::json
