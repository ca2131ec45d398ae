#include "charts/raster/font_faces.h"

#include FT_SIZES_H

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "charts/raster/freetype_library.h"
#include "charts/raster/raster_libraries.h"
#include "util/try.h"

namespace tarn::charts {
namespace {

// Premultiplied BGRA rows of a strike, averaged down to `scale` of their
// size in premultiplied RGBA: each pixel is the mean of the source pixels
// whose centres it covers.
ColourBitmap scale_colour_bitmap(const FT_Bitmap& bitmap, int left, int top, double scale) {
  ColourBitmap out;
  const int src_width = static_cast<int>(bitmap.width);
  const int src_height = static_cast<int>(bitmap.rows);
  out.width = std::max(1, static_cast<int>(std::ceil(src_width * scale)));
  out.height = std::max(1, static_cast<int>(std::ceil(src_height * scale)));
  out.left = static_cast<int>(std::lround(left * scale));
  out.top = static_cast<int>(std::lround(top * scale));
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  for (int y = 0; y < out.height; ++y) {
    const int y0 = std::min(src_height, static_cast<int>(std::ceil(y / scale - 0.5)));
    const int y1 = std::min(src_height, std::max(y0 + 1, static_cast<int>(std::ceil((y + 1) / scale - 0.5))));
    for (int x = 0; x < out.width; ++x) {
      const int x0 = std::min(src_width, static_cast<int>(std::ceil(x / scale - 0.5)));
      const int x1 = std::min(src_width, std::max(x0 + 1, static_cast<int>(std::ceil((x + 1) / scale - 0.5))));
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(sy) * bitmap.pitch;
        for (int sx = x0; sx < x1; ++sx) {
          const unsigned char* p = row + 4 * sx;
          sum[0] += p[2];  // BGRA to RGBA
          sum[1] += p[1];
          sum[2] += p[0];
          sum[3] += p[3];
          ++count;
        }
      }
      if (count == 0) continue;
      std::uint8_t* o = out.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                             static_cast<std::size_t>(x)) * 4;
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace

SizedFace::~SizedFace() {
  for (auto& entry : glyphs_) {
    if (entry.second.shape != nullptr) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(entry.second.shape));
  }
  FT_Done_Size(size_);
}

FT_UInt SizedFace::glyph_index(char32_t rune) const { return FT_Get_Char_Index(face_, rune); }

Result<LoadedGlyph*> SizedFace::glyph(FT_UInt index) {
  if (auto found = glyphs_.find(index); found != glyphs_.end()) return &found->second;
  if (const FT_Error code = FT_Activate_Size(size_)) return freetype_error("select font size", code);
  if (bitmap_scale_ > 0) return load_colour(index);
  if (const FT_Error code = FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) {
    return freetype_error("load glyph", code);
  }
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return Error::plain("load glyph: not an outline");
  FT_Glyph copy = nullptr;
  if (const FT_Error code = FT_Get_Glyph(slot, &copy)) return freetype_error("load glyph", code);
  LoadedGlyph loaded{reinterpret_cast<FT_OutlineGlyph>(copy), slot->advance.x, {}};
  return &glyphs_.emplace(index, std::move(loaded)).first->second;
}

Result<LoadedGlyph*> SizedFace::load_colour(FT_UInt index) {
  if (const FT_Error code = FT_Load_Glyph(face_, index, FT_LOAD_COLOR)) return freetype_error("load glyph", code);
  FT_GlyphSlot slot = face_->glyph;
  LoadedGlyph loaded;
  loaded.advance = static_cast<FT_Pos>(std::lround(static_cast<double>(slot->advance.x) * bitmap_scale_));
  if (slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA &&
      slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
    loaded.colour = scale_colour_bitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, bitmap_scale_);
  }
  return &glyphs_.emplace(index, std::move(loaded)).first->second;
}

Result<FT_Pos> SizedFace::shape(std::string_view text, FT_Pos pen, std::vector<ShapedGlyph>& out) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  const int scale = static_cast<int>(char_size_);
  hb_font_set_scale(shaper_, scale, scale);  // positions in 26.6 pixels
  hb_shape(shaper_, buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  Error failed;
  for (unsigned int i = 0; i < count && !failed; ++i) {
    auto glyph = this->glyph(infos[i].codepoint);
    if (!glyph) {
      failed = glyph.error();
      break;
    }
    out.push_back({*glyph, pen + positions[i].x_offset, positions[i].y_offset});
    pen += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  if (failed) return failed;
  return pen;
}

Result<std::unique_ptr<Typeface>> Typeface::from_memory(FT_Library library, std::string_view bytes) {
  TRY(require_harfbuzz());
  FT_Face face = nullptr;
  const FT_Error code = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                           static_cast<FT_Long>(bytes.size()), 0, &face);
  if (code) return freetype_error("load font", code);
  hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned int>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* shaping_face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);  // the face keeps what it needs
  hb_font_t* shaper = hb_font_create(shaping_face);
  hb_face_destroy(shaping_face);
  return std::unique_ptr<Typeface>(new Typeface(face, shaper));
}

Result<std::unique_ptr<Typeface>> Typeface::from_file(FT_Library library, const SystemFontFile& file) {
  TRY(require_harfbuzz());
  FT_Face face = nullptr;
  if (const FT_Error code = FT_New_Face(library, file.path.c_str(), file.index, &face)) {
    return freetype_error("load font " + file.path, code);
  }
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.path.c_str());
  if (blob == nullptr) {
    FT_Done_Face(face);
    return Error::plain("load font " + file.path + ": cannot read it");
  }
  hb_face_t* shaping_face = hb_face_create(blob, static_cast<unsigned int>(file.index));
  hb_blob_destroy(blob);
  hb_font_t* shaper = hb_font_create(shaping_face);
  hb_face_destroy(shaping_face);
  return std::unique_ptr<Typeface>(new Typeface(face, shaper));
}

Typeface::~Typeface() {
  sizes_.clear();  // sizes belong to the face, so they go first
  hb_font_destroy(shaper_);
  FT_Done_Face(face_);
}

bool Typeface::has(char32_t rune) const { return FT_Get_Char_Index(face_, rune) != 0; }

Result<SizedFace*> Typeface::at_size(double pixels) {
  if (auto found = sizes_.find(pixels); found != sizes_.end()) return found->second.get();
  const auto char_size = static_cast<FT_F26Dot6>(std::max(1L, std::lround(pixels * 64)));
  FT_Size size = nullptr;
  if (const FT_Error code = FT_New_Size(face_, &size)) return freetype_error("prepare font size", code);
  double bitmap_scale = 0;
  if (!FT_IS_SCALABLE(face_) && face_->num_fixed_sizes > 0) {
    int strike = 0;
    for (int i = 1; i < face_->num_fixed_sizes; ++i) {
      if (face_->available_sizes[i].y_ppem > face_->available_sizes[strike].y_ppem) strike = i;
    }
    const double strike_pixels = static_cast<double>(face_->available_sizes[strike].y_ppem) / 64;
    bitmap_scale = strike_pixels > 0 ? pixels / strike_pixels : 1;
    auto face = std::make_unique<SizedFace>(face_, size, shaper_, char_size, bitmap_scale);
    if (const FT_Error code = FT_Activate_Size(size)) return freetype_error("prepare font size", code);
    if (const FT_Error code = FT_Select_Size(face_, strike)) return freetype_error("prepare font size", code);
    return sizes_.emplace(pixels, std::move(face)).first->second.get();
  }
  auto face = std::make_unique<SizedFace>(face_, size, shaper_, char_size, 0);  // owns `size` from here on
  if (const FT_Error code = FT_Activate_Size(size)) return freetype_error("prepare font size", code);
  if (const FT_Error code = FT_Set_Char_Size(face_, 0, char_size, 72, 72)) {
    return freetype_error("prepare font size", code);
  }
  return sizes_.emplace(pixels, std::move(face)).first->second.get();
}

Result<std::unique_ptr<FontFaces>> FontFaces::open(FT_Library library, std::string_view font) {
  TRY_ASSIGN(auto embedded, Typeface::from_memory(library, font));
  return std::unique_ptr<FontFaces>(new FontFaces(library, std::move(embedded)));
}

Typeface* FontFaces::fallback_for(char32_t rune) {
  if (auto known = by_rune_.find(rune); known != by_rune_.end()) return known->second;
  Typeface* typeface = nullptr;
  if (auto file = system_.font_for(rune)) {
    for (auto& [opened_file, opened] : fallbacks_) {
      if (opened_file == *file) typeface = opened.get();
    }
    if (typeface == nullptr) {
      // A font that cannot be read is as good as none: the text still draws.
      if (auto opened = Typeface::from_file(library_, *file)) {
        typeface = opened->get();
        fallbacks_.emplace_back(*file, std::move(*opened));
      }
    }
    if (typeface != nullptr && !typeface->has(rune)) typeface = nullptr;
  }
  by_rune_[rune] = typeface;
  return typeface;
}

}  // namespace tarn::charts
