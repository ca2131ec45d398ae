// The font faces of one rasterisation: the embedded font, and system fonts
// for characters it lacks, each prepared once per pixel size with the
// glyphs it has drawn so far. Everything is released when the FontFaces
// object goes, however the rasterisation ends.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "charts/raster/system_fonts.h"
#include "util/error.h"

struct hb_font_t;

namespace tarn::charts {

// A colour glyph (emoji) scaled to its size: premultiplied RGBA rows, and
// where its top-left pixel lies from the glyph origin (left, and up).
struct ColourBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  std::vector<std::uint8_t> pixels;
};

// A hinted glyph outline, or a colour bitmap, and its advance, in 26.6 pixels.
struct LoadedGlyph {
  FT_OutlineGlyph shape = nullptr;
  FT_Pos advance = 0;
  ColourBitmap colour;  // empty for outlines
};

// A glyph placed by the shaper, from the start of its text (26.6, y up).
struct ShapedGlyph {
  LoadedGlyph* glyph = nullptr;
  FT_Pos x = 0;
  FT_Pos y = 0;
};

// One font at one pixel size.
class SizedFace {
 public:
  // `bitmap_scale` is the size over that of the font's bitmap strike, for
  // fonts of bitmaps only.
  SizedFace(FT_Face face, FT_Size size, hb_font_t* shaper, FT_F26Dot6 char_size, double bitmap_scale)
      : face_(face), size_(size), shaper_(shaper), char_size_(char_size), bitmap_scale_(bitmap_scale) {}
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  // The font's glyph for `rune`; its missing-glyph box when it has none.
  FT_UInt glyph_index(char32_t rune) const;
  // Loaded on first use; valid while this face lives.
  Result<LoadedGlyph*> glyph(FT_UInt index);
  // Shapes `text` (UTF-8; joined forms, ligatures and kerning of the font)
  // and appends its glyphs placed from `pen`. Gives the pen after the text.
  Result<FT_Pos> shape(std::string_view text, FT_Pos pen, std::vector<ShapedGlyph>& out);

 private:
  Result<LoadedGlyph*> load_colour(FT_UInt index);

  FT_Face face_;
  FT_Size size_;
  hb_font_t* shaper_;
  FT_F26Dot6 char_size_;
  double bitmap_scale_;
  std::unordered_map<FT_UInt, LoadedGlyph> glyphs_;
};

// One font file, at every size asked for.
class Typeface {
 public:
  // `bytes` must outlive the result.
  static Result<std::unique_ptr<Typeface>> from_memory(FT_Library library, std::string_view bytes);
  static Result<std::unique_ptr<Typeface>> from_file(FT_Library library, const SystemFontFile& file);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  bool has(char32_t rune) const;
  // The face for `pixels` (72 dots per inch, so points equal pixels), made
  // on first use with full hinting; a font of colour bitmaps uses its
  // largest strike, scaled.
  Result<SizedFace*> at_size(double pixels);

 private:
  Typeface(FT_Face face, hb_font_t* shaper) : face_(face), shaper_(shaper) {}

  FT_Face face_;
  hb_font_t* shaper_;
  std::map<double, std::unique_ptr<SizedFace>> sizes_;
};

class FontFaces {
 public:
  // Parses the TrueType `font`, whose bytes must outlive the result.
  static Result<std::unique_ptr<FontFaces>> open(FT_Library library, std::string_view font);

  // The embedded font, and that font at `pixels`.
  Typeface& embedded() { return *embedded_; }
  Result<SizedFace*> at_size(double pixels) { return embedded_->at_size(pixels); }
  // A system font that has `rune`, opened on first need; null when none
  // has it (or it cannot be read).
  Typeface* fallback_for(char32_t rune);

 private:
  FontFaces(FT_Library library, std::unique_ptr<Typeface> embedded)
      : library_(library), embedded_(std::move(embedded)) {}

  FT_Library library_;
  std::unique_ptr<Typeface> embedded_;
  SystemFonts system_;
  std::vector<std::pair<SystemFontFile, std::unique_ptr<Typeface>>> fallbacks_;
  std::unordered_map<char32_t, Typeface*> by_rune_;
};

}  // namespace tarn::charts
