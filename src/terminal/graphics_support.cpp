/*
 * Decides how to draw images. The choice comes from the environment if it can; otherwise the
 * terminal is asked and its reply is parsed. detect_graphics uses graphics_from_environment first,
 * skips asking when TERM is empty or dumb, and otherwise sends graphics_question. It reads the
 * reply until graphics_answer_complete sees the device attributes, then hands the reply to
 * read_graphics_answer. The small CSI parser, csi_numbers, serves both the device attributes and
 * the pixel size answer.
 */
#include "terminal/graphics_support.h"

#include <cstdlib>
#include <vector>

#include "terminal/multiplexer.h"
#include "util/strings.h"

namespace tarn::terminal {

namespace {

// One table serves both lookups; graphics_name gives "blocks" for a value that is not listed.
constexpr std::pair<Graphics, std::string_view> kNames[] = {
    {Graphics::Kitty, "kitty"}, {Graphics::Iterm, "iterm"}, {Graphics::Sixel, "sixel"}, {Graphics::Blocks, "blocks"}};

// The kitty graphics query: a one-pixel image that is checked, never shown.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// Only an OK reply matches; an error reply has other text after the semicolon.
constexpr std::string_view kKittyAnswer = "\x1b_Gi=31;OK";
// The reply has the form ESC [ 4 ; height ; width t.
constexpr std::string_view kPixelSizeQuery = "\x1b[14t";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

// The numbers of a CSI answer that starts at `start` (just after "ESC [" and
// any "?") and ends with `final`; nothing when it does not end so.
std::optional<std::vector<int>> csi_numbers(std::string_view answer, std::size_t start, char final) {
  std::vector<int> numbers;
  int current = 0;
  bool digits = false;
  for (std::size_t i = start; i < answer.size(); ++i) {
    const char c = answer[i];
    if (c >= '0' && c <= '9') {
      current = current * 10 + (c - '0');
      digits = true;
      // The cap keeps long digit runs from overflowing int; such a reply counts as unreadable.
      if (current > 1000000) return std::nullopt;
    } else if (c == ';') {
      // An empty field counts as 0, so "62;c" gives [62, 0].
      numbers.push_back(digits ? current : 0);
      current = 0;
      digits = false;
    } else if (c == final) {
      numbers.push_back(digits ? current : 0);
      return numbers;
    } else {
      return std::nullopt;
    }
  }
  // A reply cut off before `final` gives nothing, which keeps graphics_answer_complete false while
  // bytes are still arriving.
  return std::nullopt;
}

std::optional<std::vector<int>> device_attributes(std::string_view answer) {
  // Other replies may come first, so each ESC [ ? is tried in turn; the size reply has no "?" and
  // is never taken for DA1.
  for (std::size_t at = answer.find("\x1b[?"); at != std::string_view::npos; at = answer.find("\x1b[?", at + 1)) {
    if (auto numbers = csi_numbers(answer, at + 3, 'c')) return numbers;
  }
  return std::nullopt;
}

}  // namespace

std::string_view graphics_name(Graphics graphics) {
  for (const auto& [g, name] : kNames) {
    if (g == graphics) return name;
  }
  return "blocks";
}

std::optional<Graphics> graphics_named(std::string_view name) {
  for (const auto& [g, n] : kNames) {
    if (n == name) return g;
  }
  return std::nullopt;
}

std::optional<Graphics> graphics_from_environment(const Environment& env) {
  // An unknown TARN_GRAPHICS value does not stop the search: the terminal variables are still
  // tried.
  if (auto chosen = graphics_named(trim(env.value("TARN_GRAPHICS")))) return chosen;
  if (!env.value("KITTY_WINDOW_ID").empty() || env.value("TERM") == "xterm-kitty") return Graphics::Kitty;
  const std::string program = env.value("TERM_PROGRAM");
  if (program == "iTerm.app" || program == "WezTerm" || env.value("LC_TERMINAL") == "iTerm2") return Graphics::Iterm;
  return std::nullopt;
}

std::string graphics_question(bool tmux) {
  std::string pass = std::string(kKittyQuery) + std::string(kPixelSizeQuery);
  // The device attributes query stays outside the tmux wrapper, so tmux itself answers it and the
  // wait ends even if the outer terminal answers nothing.
  return (tmux ? through_tmux(pass) : pass) + std::string(kDeviceAttributesQuery);
}

bool graphics_answer_complete(std::string_view answer) { return device_attributes(answer).has_value(); }

GraphicsAnswer read_graphics_answer(std::string_view answer) {
  GraphicsAnswer read;
  // A kitty reply wins over sixel attributes.
  if (answer.find(kKittyAnswer) != std::string_view::npos) {
    read.graphics = Graphics::Kitty;
  } else if (auto attributes = device_attributes(answer)) {
    for (std::size_t i = 1; i < attributes->size(); ++i) {  // the first is the terminal's class
      // Any attribute 4 after the class marks sixel; "?4;6c" has 4 only as the class.
      if ((*attributes)[i] == 4) read.graphics = Graphics::Sixel;
    }
  }
  for (std::size_t at = answer.find("\x1b[4;"); at != std::string_view::npos; at = answer.find("\x1b[4;", at + 1)) {
    // Only a reply with exactly two numbers counts, and the first such reply is used.
    if (auto numbers = csi_numbers(answer, at + 4, 't'); numbers && numbers->size() == 2) {
      read.height_px = (*numbers)[0];
      read.width_px = (*numbers)[1];
      break;
    }
  }
  return read;
}

GraphicsAnswer detect_graphics(const Environment& env, TerminalQuery& terminal, std::chrono::milliseconds limit) {
  // A choice from the environment leaves the pixel size at 0, since nothing is asked.
  if (auto known = graphics_from_environment(env)) return GraphicsAnswer{*known};
  const std::string term = env.value("TERM");
  if (term.empty() || term == "dumb") return GraphicsAnswer{};
  const std::string answer = terminal.ask(graphics_question(inside_tmux(env)), graphics_answer_complete, limit);
  return read_graphics_answer(answer);
}

}  // namespace tarn::terminal
