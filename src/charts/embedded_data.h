// Data files built into the program; the definitions are generated from
// src/charts/data at build time.
#pragma once

#include <string_view>

namespace tarn::charts::embedded {

// data/world-map.json: the country outlines, codes and name aliases.
std::string_view WorldMapJson();
// data/world-map-attribution.txt: attribution and licence of the outlines.
std::string_view WorldMapAttribution();

}  // namespace tarn::charts::embedded
