// The font families that chart text names. A document whose every
// character the embedded font has keeps "sans-serif" alone, byte for byte;
// one with flags, other emoji or CJK text also names the fonts the PNG
// rasteriser falls back to, so that browsers draw it alike.
#pragma once

#include <string>

namespace tarn::charts {

// `svg` with the families of its text group extended as needed.
std::string WithFallbackFamilies(std::string svg);

}  // namespace tarn::charts
