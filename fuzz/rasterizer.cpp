// The rasteriser: any document paints into a PNG or fails with a message.
// Large pictures are allowed by the reader (up to 4000 pixels a side), so
// inputs are kept short to keep each run quick.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "charts/raster/rasterize_svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  std::string_view svg(reinterpret_cast<const char*>(data), size);
  auto png = tarn::charts::rasterize_svg(svg);
  if (png.ok() && png->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) std::abort();
  if (!png.ok() && png.error().message().empty()) std::abort();
  return 0;
}
