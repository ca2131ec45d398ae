// Paints the SVG that the chart renderers write (svg, g, rect, circle, path
// with M, L and Z, text), element by element as the XML reader meets them.
// One user unit is one pixel; the viewBox is not consulted.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>
#include <vector>

#include "charts/raster/font_faces.h"
#include "charts/raster/image.h"
#include "charts/raster/svg_attributes.h"
#include "charts/raster/xml_reader.h"
#include "util/error.h"

namespace tarn::charts {

class SvgPainter final : public XmlEvents {
 public:
  SvgPainter(FT_Library library, FontFaces& fonts) : library_(library), fonts_(fonts) {}

  Error start_element(std::string_view name, std::span<const XmlAttribute> attributes) override;
  Error end_element() override;
  Error character_data(std::string_view text) override;

  // The painting, once the whole document has been read; "empty SVG" when
  // it had no svg element.
  Result<Image> take_image();

 private:
  struct Frame {
    std::string tag;
    SvgAttributes attributes;
    std::string text;  // character data of a text element
  };

  Error start_root(const SvgAttributes& attributes);
  Error paint_path(const SvgAttributes& attributes, Rgba fill);
  Error paint_text(const Frame& frame);

  FT_Library library_;
  FontFaces& fonts_;
  std::optional<Image> image_;  // made by the svg element, replaced by a later one
  std::vector<Frame> frames_;   // the open elements, innermost last
};

}  // namespace tarn::charts
