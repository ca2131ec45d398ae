// Which way of drawing images a terminal understands: the kitty graphics
// protocol, iTerm2's inline images, sixel, or none (then Unicode blocks).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"
#include "util/environment.h"

namespace tarn::terminal {

enum class Graphics { Kitty, Iterm, Sixel, Blocks };

std::string_view graphics_name(Graphics graphics);
std::optional<Graphics> graphics_named(std::string_view name);

// What the environment alone tells: TARN_GRAPHICS (kitty, iterm, sixel or
// blocks) first, then the variables the terminals set themselves
// (KITTY_WINDOW_ID, TERM=xterm-kitty, TERM_PROGRAM, LC_TERMINAL).
std::optional<Graphics> graphics_from_environment(const Environment& env);

// The question that tells the rest: a kitty graphics query, the text
// area's size in pixels (CSI 14 t), and the device attributes (DA1), which
// every terminal answers and so ends the wait. Inside tmux the first two go
// through to the outer terminal.
std::string graphics_question(bool inside_tmux);
// Whether `answer` holds the device attributes (the last answer expected).
bool graphics_answer_complete(std::string_view answer);

struct GraphicsAnswer {
  Graphics graphics = Graphics::Blocks;
  int width_px = 0;  // from CSI 14 t, 0 when not answered
  int height_px = 0;
};
// Kitty when the graphics query was answered; sixel when the device
// attributes include 4; blocks otherwise.
GraphicsAnswer read_graphics_answer(std::string_view answer);

// The environment's answer, else the terminal's (asked with `limit`).
GraphicsAnswer detect_graphics(const Environment& env, TerminalQuery& terminal, std::chrono::milliseconds limit);

}  // namespace tarn::terminal
