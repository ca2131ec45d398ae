#include "charts/raster/rasterize_svg.h"

#include "charts/raster/embedded_font.h"
#include "charts/raster/font_faces.h"
#include "charts/raster/freetype_library.h"
#include "charts/raster/png_encoder.h"
#include "charts/raster/raster_libraries.h"
#include "charts/raster/svg_painter.h"
#include "charts/raster/xml_reader.h"
#include "util/try.h"

namespace tarn::charts {

Error require_picture_libraries() {
  // Each before those that load it too (FreeType loads libpng, HarfBuzz
  // FreeType), so that the error names the library that is missing.
  TRY(require_libpng());
  TRY(require_freetype());
  TRY(require_harfbuzz());
  return require_expat();
}

Result<std::string> rasterize_svg(std::string_view svg) {
  // Before any work, so that a host without one of them fails the same way
  // whatever the picture.
  TRY(require_picture_libraries());
  // Everything below lives for this call only; the faces close before the
  // library, on every way out.
  TRY_ASSIGN(auto library, open_freetype_library());
  TRY_ASSIGN(auto fonts, FontFaces::open(library.get(), embedded_font()));
  SvgPainter painter(library.get(), *fonts);
  TRY(read_xml(svg, painter));
  TRY_ASSIGN(auto image, painter.take_image());
  return encode_png(image);
}

}  // namespace tarn::charts
