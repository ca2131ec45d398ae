/*
 * Detects tmux by a non-empty TMUX variable and wraps a sequence in tmux's passthrough, doubling
 * each ESC so tmux passes it on.
 */
#include "terminal/multiplexer.h"

namespace tarn::terminal {

bool inside_tmux(const Environment& env) { return !env.value("TMUX").empty(); }

std::string through_tmux(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (char c : sequence) {
    if (c == '\x1b') out += '\x1b';
    out += c;
  }
  out += "\x1b\\";
  return out;
}

}  // namespace tarn::terminal
