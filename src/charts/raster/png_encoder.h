// PNG files of painted images.
#pragma once

#include <string>

#include "charts/raster/image.h"
#include "util/error.h"

namespace tarn::charts {

// The image as PNG bytes: 8-bit RGB when every pixel is opaque (the usual
// chart, painted on a full background), 8-bit RGBA otherwise. Fails with
// libpng's reason, as "encode PNG: <reason>".
Result<std::string> encode_png(const Image& image);

}  // namespace tarn::charts
