// The sans-serif TrueType font the program carries for drawing chart text
// (DejaVu Sans; its licence is beside it in charts/data/fonts). The bytes are
// compiled in from that file when the program is built.
#pragma once

#include <string_view>

namespace tarn::charts {

std::string_view embedded_font();

}  // namespace tarn::charts
