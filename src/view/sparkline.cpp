/*
 * Maps each value to a level from 0 to 7 by its share of the span between the least and greatest
 * value, rounded; a flat series has no span and gets level 3.
 */
#include "view/sparkline.h"

#include <algorithm>
#include <cmath>

namespace tarn::view {

std::string sparkline(const std::vector<double>& values) {
  static constexpr const char* kBlocks[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  if (values.empty()) return {};
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double span = *high - *low;
  std::string out;
  for (double v : values) {
    int level = 3;
    if (span > 0) level = static_cast<int>(std::lround((v - *low) / span * 7.0));
    out += kBlocks[std::clamp(level, 0, 7)];
  }
  return out;
}

}  // namespace tarn::view
