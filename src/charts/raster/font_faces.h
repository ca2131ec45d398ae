// The font faces of one rasterisation: the embedded font prepared once per
// pixel size, with the glyphs it has drawn so far. Everything is released
// when the FontFaces object goes, however the rasterisation ends.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "util/error.h"

namespace tarn::charts {

// A hinted glyph outline and its advance, both in 26.6 pixels.
struct LoadedGlyph {
  FT_OutlineGlyph shape = nullptr;
  FT_Pos advance = 0;
};

// The font at one pixel size.
class SizedFace {
 public:
  SizedFace(FT_Face face, FT_Size size) : face_(face), size_(size) {}
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  // The font's glyph for `rune`; its missing-glyph box when it has none.
  FT_UInt glyph_index(char32_t rune) const;
  // Loaded on first use; valid while this face lives.
  Result<LoadedGlyph*> glyph(FT_UInt index);
  // The kerning between two glyphs, 0 when the font has none for them.
  FT_Pos kerning(FT_UInt left, FT_UInt right);

 private:
  FT_Face face_;
  FT_Size size_;
  std::unordered_map<FT_UInt, LoadedGlyph> glyphs_;
};

class FontFaces {
 public:
  // Parses the TrueType `font`, whose bytes must outlive the result.
  static Result<std::unique_ptr<FontFaces>> open(FT_Library library, std::string_view font);
  ~FontFaces();
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;

  // The face for `pixels` (72 dots per inch, so points equal pixels), made
  // on first use with full hinting.
  Result<SizedFace*> at_size(double pixels);

 private:
  explicit FontFaces(FT_Face face) : face_(face) {}

  FT_Face face_;
  std::map<double, std::unique_ptr<SizedFace>> sizes_;
};

}  // namespace tarn::charts
