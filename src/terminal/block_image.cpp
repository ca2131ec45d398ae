/*
 * Draws Pixels as text for terminals without an image protocol. Each cell is an upper half block
 * whose foreground is the pixel above and whose background is the pixel below, or a shade
 * character when colour is off. colour_at blends alpha over black, palette_index maps a colour to
 * the 256-colour palette and sgr writes the SGR parameters. block_image sends a colour only when
 * it differs from the previous cell in the row, and resets the attributes at the end of each row.
 */
#include <algorithm>
#include <cstdint>

#include "terminal/inline_image.h"

namespace tarn::terminal {

namespace {

// The defaulted == lets block_image compare a cell's colours with the previous cell's.
struct Colour {
  std::uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};

Colour colour_at(const Pixels& image, int x, int y) {
  // Rows past the bottom read as black, so an odd last row is paired with black.
  if (y >= image.height) return {0, 0, 0};
  const std::uint8_t* p = image.at(x, y);
  // Transparent parts on black, as a dark terminal shows them.
  return {static_cast<std::uint8_t>(p[0] * p[3] / 255), static_cast<std::uint8_t>(p[1] * p[3] / 255),
          static_cast<std::uint8_t>(p[2] * p[3] / 255)};
}

// The nearest colour of the 256-colour palette: of the 6 × 6 × 6 cube and
// the 24 greys, whichever is nearer (the dark, slightly tinted backgrounds
// of charts are greys, which the cube would turn black).
int palette_index(Colour c) {
  static constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
  // Maps a channel to the nearest of kLevels, with midpoints at 48 and 115 and then every 40: 200
  // gives (200-35)/40 = 4, which is 215.
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  auto distance = [&](int r, int g, int b) { return (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b); };
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  const int cube = distance(kLevels[r], kLevels[g], kLevels[b]);
  const int mean = (c.r + c.g + c.b) / 3;
  // The grey ramp runs 8, 18, … 238; the mean is rounded to its nearest step, e.g. mean 128 gives
  // (128-3)/10 = 12, which is grey 128.
  const int grey_step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * grey_step;
  // A tie goes to the cube. Pure red reaches level 5 on r and gives 16+180 = 196.
  if (distance(grey, grey, grey) < cube) return 232 + grey_step;
  return 16 + 36 * r + 6 * g + b;
}

// Returns only the parameters, with no ESC [ or m, so block_image can join a foreground and a
// background into one sequence.
std::string sgr(Colour c, bool foreground, BlockColours colours) {
  if (colours == BlockColours::TrueColour) {
    return std::string(foreground ? "38" : "48") + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
           std::to_string(c.b);
  }
  return std::string(foreground ? "38" : "48") + ";5;" + std::to_string(palette_index(c));
}

const char* shade(Colour top, Colour bottom) {
  static constexpr const char* kShades[] = {" ", "░", "▒", "▓", "█"};
  // The weights 2:5:1 sum to 8 per pixel and 16 for both, so the average stays in 0–255 and ×5/256
  // picks one of the five shades: white over white gives 255, which is index 4 (█).
  const int brightness = (top.r * 2 + top.g * 5 + top.b + bottom.r * 2 + bottom.g * 5 + bottom.b) / 16;
  return kShades[brightness * 5 / 256];
}

}  // namespace

std::string block_image(const Pixels& image, BlockColours colours) {
  std::string out;
  for (int y = 0; y < image.height; y += 2) {
    // The first cell of a row always sends both colours, because the previous row ended with a
    // reset.
    bool first = true;
    Colour fg{}, bg{};
    for (int x = 0; x < image.width; ++x) {
      const Colour top = colour_at(image, x, y);
      const Colour bottom = colour_at(image, x, y + 1);
      if (colours == BlockColours::None) {
        out += shade(top, bottom);
        continue;
      }
      std::string change;
      if (first || !(top == fg)) change += sgr(top, true, colours);
      if (first || !(bottom == bg)) change += (change.empty() ? "" : ";") + sgr(bottom, false, colours);
      if (!change.empty()) out += "\x1b[" + change + "m";
      out += "▀";
      fg = top;
      bg = bottom;
      first = false;
    }
    // The reset keeps the last background from filling the rest of the line.
    if (colours != BlockColours::None) out += "\x1b[0m";
    out += "\n";
  }
  return out;
}

}  // namespace tarn::terminal
