// A series drawn in one line of eighth blocks, lowest to highest.
#pragma once

#include <string>
#include <vector>

namespace tarn::view {

// One block per value, "▁" for the least and "█" for the greatest; a flat
// series is drawn at mid height, an empty one as nothing.
std::string sparkline(const std::vector<double>& values);

}  // namespace tarn::view
