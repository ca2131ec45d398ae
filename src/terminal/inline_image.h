// An image drawn into the terminal's text, one encoder per kind of
// terminal (graphics_support.h says which to use). Each returns the bytes to
// write at the cursor, ending with a line break below the image.
#pragma once

#include <string>
#include <string_view>

#include "terminal/image_fit.h"
#include "terminal/pixels.h"
#include "util/error.h"

namespace tarn::terminal {

// The kitty graphics protocol: the PNG itself, shown over `fit`'s cells,
// in chunks of 4096 Base64 characters; `tmux` wraps each chunk for tmux.
std::string kitty_image(std::string_view png, const ImageFit& fit, bool tmux);

// iTerm2's inline image (OSC 1337 File), `fit`'s cells wide and high.
std::string iterm_image(std::string_view png, const ImageFit& fit, bool tmux);

// Sixel, encoded by libsixel with a palette of up to 256 colours chosen
// for the image; `image` is drawn pixel for pixel.
Result<std::string> sixel_image(const Pixels& image, bool tmux);

// How many colours block characters may use.
enum class BlockColours { None, Palette256, TrueColour };

// Upper half blocks, each cell two pixels of `image` (one above the other)
// in its foreground and background colours; without colour, shades
// (" ░▒▓█") by brightness. `image` is one pixel a column wide.
std::string block_image(const Pixels& image, BlockColours colours);

}  // namespace tarn::terminal
