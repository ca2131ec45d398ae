// How large an image is drawn on a terminal: as large as its own pixels or
// the text area allow, whichever is less, keeping its proportions.
#pragma once

#include "terminal/terminal.h"

namespace tarn::terminal {

struct ImageFit {
  int width_px = 0;
  int height_px = 0;
  int columns = 0;  // the cells it covers
  int rows = 0;
};

// Cells are taken as 8 × 16 pixels when the terminal does not give its
// size in pixels, and as 80 × 24 when it gives no size at all. `spare_rows`
// stay free below the image for the prompt.
ImageFit fit_image(int image_width, int image_height, const TerminalSize& size, int spare_rows = 2);

}  // namespace tarn::terminal
