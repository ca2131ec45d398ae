/*
 * Sends a PNG through the kitty graphics protocol as Base64 in chunks of 4096 characters. Only the
 * first chunk carries the action and cell size, and m=1 tells the terminal that more follow.
 */
#include "terminal/inline_image.h"
#include "terminal/multiplexer.h"
#include "util/base64.h"

namespace tarn::terminal {

std::string kitty_image(std::string_view png, const ImageFit& fit, bool tmux) {
  static constexpr std::size_t kChunk = 4096;
  const std::string data = encode_base64(png);
  std::string out;
  // The `at == 0` test sends one chunk, with m=0, even for an empty PNG.
  for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    // The comparison is strict, so 8192 characters make exactly two chunks, the second with m=0.
    const bool more = at + kChunk < data.size();
    std::string control;
    if (at == 0) {
      // Transmit and show a PNG (f=100) over the fitted cells, answering nothing (q=2).
      control = "a=T,f=100,q=2,c=" + std::to_string(fit.columns) + ",r=" + std::to_string(fit.rows) + ",";
    }
    control += more ? "m=1" : "m=0";
    const std::string chunk = "\x1b_G" + control + ";" + data.substr(at, kChunk) + "\x1b\\";
    out += tmux ? through_tmux(chunk) : chunk;
    if (data.empty()) break;
  }
  return out + "\n";
}

}  // namespace tarn::terminal
