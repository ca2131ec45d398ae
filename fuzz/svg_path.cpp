// SVG path data: any text gives contours or fails with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "charts/raster/path_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view d(reinterpret_cast<const char*>(data), size);
  auto contours = tarn::charts::svg_contours(d);
  if (!contours.ok() && contours.error().message().empty()) std::abort();
  return 0;
}
