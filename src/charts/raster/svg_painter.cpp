/*
 * Handles the XML reader's events by painting at once. start_element pushes a frame whose
 * attributes start from the parent's inherited ones, then paints rect, circle and path straight
 * onto the image that the svg element made. Text gathers in its frame through character_data and
 * is painted only when end_element pops that frame. Shapes need the image to exist, so any element
 * before svg fails.
 */
#include "charts/raster/svg_painter.h"

#include <cmath>
#include <utility>

#include "charts/raster/coverage_painter.h"
#include "charts/raster/geometry.h"
#include "charts/raster/path_data.h"
#include "charts/raster/text_painter.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

constexpr double kMaxSide = 4000;
constexpr double kDefaultFontSize = 12;
constexpr double kMaxFontSize = 100;

}  // namespace

Error SvgPainter::start_element(std::string_view name, std::span<const XmlAttribute> attributes) {
  const SvgAttributes* parent = frames_.empty() ? nullptr : &frames_.back().attributes;
  SvgAttributes own = SvgAttributes::inherited_from(parent);
  for (const XmlAttribute& attribute : attributes) own.set(attribute.name, attribute.value);
  // The frame is pushed before any painting or failure, so each start_element leaves exactly one
  // frame for end_element to pop.
  frames_.push_back({std::string(name), std::move(own), {}});
  const SvgAttributes& element = frames_.back().attributes;

  if (name == "svg") return start_root(element);
  if (!image_) return Error::plain("missing SVG root");
  const Rgba fill = parse_hex_color(element.get("fill"));
  CoveragePainter painter(library_, *image_);
  if (name == "path") return paint_path(element, fill);
  if (name == "rect") {
    return painter.paint_polygon(rect_polygon(element.number("x"), element.number("y"),
                                              element.number("width"), element.number("height")),
                                 fill);
  }
  if (name == "circle") {
    return painter.paint_polygon(
        circle_polygon(element.number("cx"), element.number("cy"), element.number("r")), fill);
  }
  return {};  // groups, titles and anything else paint nothing themselves
}

Error SvgPainter::end_element() {
  if (frames_.empty()) return Error::plain("unbalanced SVG");
  // Text is painted on close, once all its character data has arrived, using the frame's inherited
  // font size, anchor and fill.
  if (frames_.back().tag == "text") {
    TRY(paint_text(frames_.back()));
  }
  frames_.pop_back();
  return {};
}

Error SvgPainter::character_data(std::string_view text) {
  // Only text elements show their text; a title's is a tooltip.
  if (!frames_.empty() && frames_.back().tag == "text") frames_.back().text += text;
  return {};
}

Result<Image> SvgPainter::take_image() {
  if (!image_) return Error::plain("empty SVG");
  return std::move(*image_);
}

Error SvgPainter::start_root(const SvgAttributes& attributes) {
  const double width = std::trunc(attributes.number("width"));
  const double height = std::trunc(attributes.number("height"));
  // Sizes are cut toward zero before the check, so a width of 4000.9 passes as 4000 and 0.9 fails.
  if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide)) {
    return Error::plain("PNG dimensions outside 1..4000");
  }
  image_.emplace(static_cast<int>(width), static_cast<int>(height));
  return {};
}

Error SvgPainter::paint_path(const SvgAttributes& attributes, Rgba fill) {
  TRY_ASSIGN(auto contours, svg_contours(attributes.get("d")));
  CoveragePainter painter(library_, *image_);
  // Only an explicit fill of none skips the fill; an absent fill still paints, in whatever
  // parse_hex_color makes of the empty text.
  if (attributes.get("fill") != "none") {
    TRY(painter.paint_shape(contours, fill));
  }
  const std::string_view stroke = attributes.get("stroke");
  if (stroke.empty() || stroke == "none") return {};
  double width = attributes.number("stroke-width");
  // A missing or non-numeric stroke-width reads as 0, so it draws a one-pixel line, as an explicit
  // 0 does.
  if (width == 0) width = 1;
  const Rgba colour = parse_hex_color(stroke);
  for (const Contour& contour : contours) {
    // Each pair of consecutive points becomes one line, so a contour with a single point draws
    // nothing.
    for (std::size_t i = 1; i < contour.size(); ++i) {
      TRY(painter.paint_line(colour, width, contour[i - 1], contour[i]));
    }
  }
  return {};
}

Error SvgPainter::paint_text(const Frame& frame) {
  const SvgAttributes& attributes = frame.attributes;
  double size = attributes.number("font-size");
  // A missing, zero or negative size falls back to 12 pixels; sizes above 100 are refused rather
  // than clamped.
  if (size <= 0) size = kDefaultFontSize;
  if (size > kMaxFontSize) return Error::plain("unsupported font size");
  CoveragePainter painter(library_, *image_);
  return draw_text(fonts_, size, painter, frame.text, attributes.number("x"), attributes.number("y"),
                   attributes.get("text-anchor"), parse_hex_color(attributes.get("fill")));
}

}  // namespace tarn::charts
