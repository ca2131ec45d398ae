#include "terminal/pixels.h"

#include <algorithm>
#include <cmath>

namespace tarn::terminal {

Pixels resize(const Pixels& image, int width, int height) {
  Pixels out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
  const double sx = static_cast<double>(image.width) / width;
  const double sy = static_cast<double>(image.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy;
    const double y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx;
      const double x1 = (x + 1) * sx;
      double sum[4] = {0, 0, 0, 0};
      double area = 0;
      for (int v = static_cast<int>(y0); v < std::min(image.height, static_cast<int>(std::ceil(y1))); ++v) {
        const double h = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
        for (int u = static_cast<int>(x0); u < std::min(image.width, static_cast<int>(std::ceil(x1))); ++u) {
          const double w = (std::min<double>(u + 1, x1) - std::max<double>(u, x0)) * h;
          const std::uint8_t* p = image.at(u, v);
          for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
          area += w;
        }
      }
      std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
      for (int c = 0; c < 4; ++c) {
        q[c] = static_cast<std::uint8_t>(area > 0 ? std::clamp(std::lround(sum[c] / area), 0L, 255L) : 0);
      }
    }
  }
  return out;
}

}  // namespace tarn::terminal
