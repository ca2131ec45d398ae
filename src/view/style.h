// The few text attributes the human view uses, as SGR sequences when colour
// is on and as nothing when it is off (a pipe never sees the view, but a
// terminal with NO_COLOR or TERM=dumb does).
#pragma once

#include <string>
#include <string_view>

namespace tarn::view {

class Style {
 public:
  explicit Style(bool colour) : colour_(colour) {}
  bool colour() const { return colour_; }

  std::string bold(std::string_view text) const { return wrap("1", text); }
  std::string dim(std::string_view text) const { return wrap("2", text); }
  std::string good(std::string_view text) const { return wrap("32", text); }
  std::string bad(std::string_view text) const { return wrap("31", text); }
  std::string accent(std::string_view text) const { return wrap("36", text); }

 private:
  std::string wrap(std::string_view sgr, std::string_view text) const {
    if (!colour_ || text.empty()) return std::string(text);
    return "\x1b[" + std::string(sgr) + "m" + std::string(text) + "\x1b[0m";
  }
  bool colour_;
};

}  // namespace tarn::view
