// Splitting a line of text by the font that draws each part: the embedded
// font where it has the characters, a system font where it does not.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::charts {

inline constexpr int kEmbeddedFont = 0;
inline constexpr int kNoFont = -1;

struct TextRun {
  int font = kEmbeddedFont;
  std::string text;  // UTF-8
  bool operator==(const TextRun&) const = default;
};

// `font_of` names the font for a character: kEmbeddedFont, another number,
// or kNoFont when no font has it. Characters that extend the one before
// (variation selectors, combining marks, skin tones, tag characters, a
// joiner and what it joins) go with it, and two regional indicators (a
// flag) go together. A flag no font has becomes its two letters ("US") in
// the embedded font, rather than two empty boxes; any other character no
// font has stays with the embedded font, which draws its missing-glyph box.
// Neighbouring parts of one font make one run.
std::vector<TextRun> split_runs(std::string_view text, const std::function<int(char32_t)>& font_of);

}  // namespace tarn::charts
