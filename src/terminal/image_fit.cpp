/*
 * Scales an image down, never up, to the text area minus `spare_rows`, keeping its proportions.
 * The cell size comes from the pixel size divided by the cells, or 8 × 16 otherwise. Pixels are
 * rounded down and cells up. For 1200 × 1200 on 100 × 30 cells of 10 × 20 pixels, the room is 1000
 * × 560, the scale is 560/1200, and the image becomes 560 pixels square over 56 columns and 28
 * rows.
 */
#include "terminal/image_fit.h"

#include <algorithm>
#include <cmath>

namespace tarn::terminal {

ImageFit fit_image(int image_width, int image_height, const TerminalSize& size, int spare_rows) {
  const int columns = size.columns > 0 ? size.columns : 80;
  const int rows = size.rows > 0 ? size.rows : 24;
  const double cell_w = size.width_px > 0 && size.columns > 0 ? static_cast<double>(size.width_px) / columns : 8.0;
  const double cell_h = size.height_px > 0 && size.rows > 0 ? static_cast<double>(size.height_px) / rows : 16.0;
  const double room_w = columns * cell_w;
  const double room_h = std::max(1, rows - spare_rows) * cell_h;
  const double scale = std::min({1.0, room_w / image_width, room_h / image_height});
  ImageFit fit;
  fit.width_px = std::max(1, static_cast<int>(std::floor(image_width * scale)));
  fit.height_px = std::max(1, static_cast<int>(std::floor(image_height * scale)));
  fit.columns = std::clamp(static_cast<int>(std::ceil(fit.width_px / cell_w)), 1, columns);
  // Rows are not clamped like columns, since spare_rows has already been taken from the room.
  fit.rows = std::max(1, static_cast<int>(std::ceil(fit.height_px / cell_h)));
  return fit;
}

}  // namespace tarn::terminal
