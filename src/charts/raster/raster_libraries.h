// The libraries the rasteriser opens on first use rather than links (the
// forwarders of on_demand_*.cpp, harfbuzz_library.cpp and
// fontconfig_library.cpp). Code asks for a library before its first call
// into it: each function gives nothing once its library is loaded, else
// why it cannot be, naming the library and the package that installs it.
#pragma once

#include "util/error.h"

namespace tarn::charts {

Error require_freetype();
Error require_harfbuzz();
Error require_expat();
Error require_libpng();
// Only for characters the embedded font lacks; without it they have no
// system font (system_fonts.h).
Error require_fontconfig();

// The four that every picture needs: libpng, FreeType, HarfBuzz and expat.
Error require_picture_libraries();

}  // namespace tarn::charts
