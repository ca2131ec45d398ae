#include "charts/raster/font_faces.h"

#include FT_SIZES_H

#include <algorithm>
#include <cmath>

#include "charts/raster/freetype_library.h"

namespace tarn::charts {

SizedFace::~SizedFace() {
  for (auto& entry : glyphs_) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(entry.second.shape));
  FT_Done_Size(size_);
}

FT_UInt SizedFace::glyph_index(char32_t rune) const { return FT_Get_Char_Index(face_, rune); }

Result<LoadedGlyph*> SizedFace::glyph(FT_UInt index) {
  if (auto found = glyphs_.find(index); found != glyphs_.end()) return &found->second;
  if (const FT_Error code = FT_Activate_Size(size_)) return freetype_error("select font size", code);
  if (const FT_Error code = FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) {
    return freetype_error("load glyph", code);
  }
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return Error::plain("load glyph: not an outline");
  FT_Glyph copy = nullptr;
  if (const FT_Error code = FT_Get_Glyph(slot, &copy)) return freetype_error("load glyph", code);
  LoadedGlyph loaded{reinterpret_cast<FT_OutlineGlyph>(copy), slot->advance.x};
  return &glyphs_.emplace(index, loaded).first->second;
}

FT_Pos SizedFace::kerning(FT_UInt left, FT_UInt right) {
  if (!FT_HAS_KERNING(face_) || left == 0 || right == 0) return 0;
  if (FT_Activate_Size(size_) != 0) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return delta.x;
}

Result<std::unique_ptr<FontFaces>> FontFaces::open(FT_Library library, std::string_view font) {
  FT_Face face = nullptr;
  const FT_Error code = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                                           static_cast<FT_Long>(font.size()), 0, &face);
  if (code) return freetype_error("load font", code);
  return std::unique_ptr<FontFaces>(new FontFaces(face));
}

FontFaces::~FontFaces() {
  sizes_.clear();  // sizes belong to the face, so they go first
  FT_Done_Face(face_);
}

Result<SizedFace*> FontFaces::at_size(double pixels) {
  if (auto found = sizes_.find(pixels); found != sizes_.end()) return found->second.get();
  FT_Size size = nullptr;
  if (const FT_Error code = FT_New_Size(face_, &size)) return freetype_error("prepare font size", code);
  auto face = std::make_unique<SizedFace>(face_, size);  // owns `size` from here on
  if (const FT_Error code = FT_Activate_Size(size)) return freetype_error("prepare font size", code);
  const auto char_size = static_cast<FT_F26Dot6>(std::max(1L, std::lround(pixels * 64)));
  if (const FT_Error code = FT_Set_Char_Size(face_, 0, char_size, 72, 72)) {
    return freetype_error("prepare font size", code);
  }
  return sizes_.emplace(pixels, std::move(face)).first->second.get();
}

}  // namespace tarn::charts
