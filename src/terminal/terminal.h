// The terminal a person runs tarn in: whether a stream is one, its size in
// cells and pixels, whether it should get colour, and questions asked of it
// (the answers arrive on its input, not on a stream of ours).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "util/environment.h"

namespace tarn::terminal {

struct TerminalSize {
  int columns = 0;    // 0 when unknown
  int rows = 0;
  int width_px = 0;   // the text area in pixels; 0 when the terminal does not say
  int height_px = 0;
};

bool is_terminal(int fd);

// From the terminal driver (TIOCGWINSZ) of `fd`; zeros where it knows nothing.
TerminalSize terminal_size(int fd);

// Colour is for terminals that draw it and people who did not turn it off:
// NO_COLOR unset or empty, and TERM neither empty nor "dumb".
bool colour_wanted(const Environment& env);

// Asks the terminal something and collects what it answers.
class TerminalQuery {
 public:
  virtual ~TerminalQuery() = default;
  // Writes `request` and returns what the terminal answers until
  // `complete(answer)` holds or `limit` passes (then what came so far).
  virtual std::string ask(std::string_view request, const std::function<bool(std::string_view)>& complete,
                          std::chrono::milliseconds limit) = 0;
};

// The process's controlling terminal (/dev/tty), switched to raw input for
// the question and restored after it. Answers nothing without one.
class ControllingTerminal final : public TerminalQuery {
 public:
  std::string ask(std::string_view request, const std::function<bool(std::string_view)>& complete,
                  std::chrono::milliseconds limit) override;
};

}  // namespace tarn::terminal
