#include "charts/raster/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "util/huge_pages.h"

namespace tarn::charts {
namespace {

// x / 255 rounded, for x up to 255 * 255.
inline unsigned div255(unsigned x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline std::size_t offset(int x, int y, int width) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

// The pixels in 2 MiB pages where the kernel offers them (from 512 KiB,
// rounded up): a 1000 x 600 chart is 2.4 MB, some 590 pages of 4 KiB, and a
// page fault costs 20-30 us on the machines this runs on, more than
// painting the chart.
std::uint8_t* allocate_pixels(std::size_t size) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const bool large = size >= kHuge / 4;
  const std::size_t room = large ? (size + kHuge - 1) / kHuge * kHuge : std::max<std::size_t>(size, 1);
  void* pixels = large ? std::aligned_alloc(kHuge, room) : std::malloc(room);
  if (pixels == nullptr) throw std::bad_alloc();
  if (large) prefer_huge_pages(pixels, room);
  std::memset(pixels, 0, size);
  return static_cast<std::uint8_t*>(pixels);
}

}  // namespace

Image::Image(int width, int height)
    : width_(width), height_(height), size_(offset(0, height, width)), pixels_(allocate_pixels(size_)) {}

void Image::blend_span(int x, int y, int length, std::uint8_t coverage, Rgba colour) {
  const unsigned alpha = div255(unsigned{coverage} * colour.a);
  if (alpha == 0 || length <= 0) return;
  const unsigned source[4] = {div255(colour.r * alpha), div255(colour.g * alpha),
                              div255(colour.b * alpha), alpha};
  std::uint8_t* p = pixels_.get() + offset(x, y, width_);
  std::uint8_t* const end = p + static_cast<std::size_t>(length) * 4;
  if (alpha == 255) {
    // Whole pixels at once: most of a chart is flat, fully covered paint.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(source[0]),
                                   static_cast<std::uint8_t>(source[1]),
                                   static_cast<std::uint8_t>(source[2]), 255};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    for (; p != end; p += 4) std::memcpy(p, &pixel, 4);
    return;
  }
  const unsigned keep = 255 - alpha;
  for (; p != end; p += 4) {
    for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(source[c] + div255(p[c] * keep));
  }
}

void Image::blend_premultiplied(int x, int y, const std::uint8_t* rgba) {
  const unsigned keep = 255u - rgba[3];
  std::uint8_t* p = pixels_.get() + offset(x, y, width_);
  for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(std::min(255u, rgba[c] + div255(p[c] * keep)));
}

Rgba Image::pixel(int x, int y) const {
  const std::uint8_t* p = pixels_.get() + offset(x, y, width_);
  const unsigned alpha = p[3];
  if (alpha == 0) return {0, 0, 0, 0};
  auto straight = [alpha](unsigned c) {
    return static_cast<std::uint8_t>(std::min(255u, (c * 255 + alpha / 2) / alpha));
  };
  return {straight(p[0]), straight(p[1]), straight(p[2]), p[3]};
}

bool Image::opaque() const {
  for (std::size_t i = 3; i < size_; i += 4) {
    if (pixels_[i] != 255) return false;
  }
  return true;
}

const std::uint8_t* Image::premultiplied_row(int y) const {
  return pixels_.get() + offset(0, y, width_);
}

}  // namespace tarn::charts
