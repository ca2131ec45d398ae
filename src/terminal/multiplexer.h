// tmux stands between the program and the terminal: escape sequences it does
// not know reach the terminal only wrapped in its passthrough sequence (and
// with `set -g allow-passthrough on` in tmux 3.3 and later).
#pragma once

#include <string>
#include <string_view>

#include "util/environment.h"

namespace tarn::terminal {

bool inside_tmux(const Environment& env);

// `sequence` wrapped as DCS tmux; ... ST, every ESC in it doubled.
std::string through_tmux(std::string_view sequence);

}  // namespace tarn::terminal
