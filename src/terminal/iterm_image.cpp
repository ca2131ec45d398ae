/*
 * Builds iTerm2's OSC 1337 File sequence: the PNG's byte count, the fitted cells and the Base64
 * PNG, ended by BEL. It is wrapped for tmux when asked and followed by a line break.
 */
#include "terminal/inline_image.h"
#include "terminal/multiplexer.h"
#include "util/base64.h"

namespace tarn::terminal {

std::string iterm_image(std::string_view png, const ImageFit& fit, bool tmux) {
  const std::string sequence = "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
                               ";width=" + std::to_string(fit.columns) + ";height=" + std::to_string(fit.rows) +
                               ";preserveAspectRatio=1:" + encode_base64(png) + "\a";
  return (tmux ? through_tmux(sequence) : sequence) + "\n";
}

}  // namespace tarn::terminal
