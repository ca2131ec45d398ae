/*
 * Turns SVG path data into contours of points. path_tokens cuts the text into command letters and
 * numbers. svg_contours then walks those tokens: it takes two coordinates after each M or L,
 * starts a new contour on an M when one is open, and on Z or z repeats the first point and ends
 * the contour. Any other token fails the parse, whether it is a lower-case m or l or a number
 * standing where a command belongs.
 */
#include "charts/raster/path_data.h"

#include <string>
#include <utility>

#include "charts/raster/svg_number.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

bool is_command_letter(char c) {
  return c == 'M' || c == 'L' || c == 'Z' || c == 'm' || c == 'l' || c == 'z';
}

// Command letters and numbers; everything else (blanks, commas, letters of
// commands we do not draw) only separates them.
std::vector<std::string_view> path_tokens(std::string_view d) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < d.size()) {
    if (is_command_letter(d[i])) {
      tokens.push_back(d.substr(i, 1));
      ++i;
      continue;
    }
    // When a character is neither a command letter nor the start of a number, it is skipped, so in
    // "M1 2 C L3 4" the C simply vanishes.
    const std::size_t length = number_prefix_length(d.substr(i));
    if (length > 0) {
      tokens.push_back(d.substr(i, length));
      i += length;
    } else {
      ++i;
    }
  }
  return tokens;
}

}  // namespace

Result<std::vector<Contour>> svg_contours(std::string_view d) {
  const std::vector<std::string_view> tokens = path_tokens(d);
  std::vector<Contour> contours;
  Contour current;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const std::string_view token = tokens[i++];
    if (token == "Z" || token == "z") {
      // A Z with no open contour is ignored: "M1 2 Z Z" closes one contour, and "Z" alone gives no
      // contour at all.
      if (!current.empty()) {
        current.push_back(current.front());
        contours.push_back(std::move(current));
        current.clear();
      }
      continue;
    }
    if (token == "M" || token == "L") {
      if (tokens.size() - i < 2) return Error::plain("truncated SVG path");
      TRY_ASSIGN(auto x, parse_number(tokens[i]));
      TRY_ASSIGN(auto y, parse_number(tokens[i + 1]));
      i += 2;
      // An L with nothing open starts a contour too, so "L1 2 L3 4" gives one open contour.
      if (token == "M" && !current.empty()) {
        contours.push_back(std::move(current));
        current.clear();
      }
      current.push_back({x, y});
      continue;
    }
    return Error::plain("unsupported SVG path operator \"" + std::string(token) + "\"");
  }
  if (!current.empty()) contours.push_back(std::move(current));
  return contours;
}

}  // namespace tarn::charts
