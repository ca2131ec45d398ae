// Which characters a TrueType font has a glyph for, read from its cmap
// table without a font library, so that the SVG writers can tell text the
// embedded font draws from text that needs another font.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace tarn::charts {

class FontCoverage {
 public:
  // Reads the Unicode cmap subtable (format 12, else format 4) of `font`;
  // a font without one, or malformed bytes, cover nothing.
  static FontCoverage of(std::string_view font);
  // The embedded font's, read once.
  static const FontCoverage& embedded();

  bool has(char32_t rune) const;

 private:
  std::vector<std::pair<char32_t, char32_t>> ranges_;  // first, last; sorted, disjoint
};

// What a character needs when a font lacks it: a colour emoji font
// (regional indicators and the pictographs), a CJK font (Han, kana,
// Hangul and their punctuation), or any other font.
enum class FallbackKind { Emoji, Cjk, Other };
FallbackKind fallback_kind(char32_t rune);

// Regional indicators U+1F1E6 to U+1F1FF, of which a pair is a flag.
inline bool is_regional_indicator(char32_t rune) { return rune >= 0x1F1E6 && rune <= 0x1F1FF; }

}  // namespace tarn::charts
