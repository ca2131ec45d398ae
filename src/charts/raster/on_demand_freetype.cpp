// The FreeType entry points the rasteriser uses, opened on first use like
// libcurl: FreeType brings libpng, brotli, bzip2 and zlib with it, and only
// a PNG export paints anything.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include "charts/raster/raster_libraries.h"
#include "util/shared_library.h"

// The first string is the library file to open, the second the package that, per
// raster_libraries.h, require() names when that file cannot be loaded.
TARN_ON_DEMAND_LIBRARY("libfreetype.so.6", "libfreetype6");

namespace tarn::charts {

// Gives an empty Error once FreeType is loaded, else the reason it cannot be. As
// raster_libraries.h requires, it must pass before the first call into any forwarder below;
// require_picture_libraries asks for it only after libpng.
Error require_freetype() { return on_demand_library().require(); }

}  // namespace tarn::charts

extern "C" {

// Each FT_ function here has C linkage and the signature FreeType's headers declare, so the
// rasteriser's calls reach these definitions. Each one passes its arguments unchanged and in order
// to `real`, which TARN_FORWARD declares, and returns whatever that call returns.
FT_Error FT_Init_FreeType(FT_Library* alibrary) {
  TARN_FORWARD(FT_Init_FreeType);
  return real(alibrary);
}

FT_Error FT_Done_FreeType(FT_Library library) {
  TARN_FORWARD(FT_Done_FreeType);
  return real(library);
}

// FreeType may return a null pointer for a code it has no text for, or when it is built without
// error strings, so a caller cannot print the result unchecked.
const char* FT_Error_String(FT_Error error_code) {
  TARN_FORWARD(FT_Error_String);
  return real(error_code);
}

// FreeType reads the face from file_base in place, so those bytes must stay valid until
// FT_Done_Face closes the face.
FT_Error FT_New_Memory_Face(FT_Library library, const FT_Byte* file_base, FT_Long file_size, FT_Long face_index,
                            FT_Face* aface) {
  TARN_FORWARD(FT_New_Memory_Face);
  return real(library, file_base, file_size, face_index, aface);
}

FT_Error FT_New_Face(FT_Library library, const char* filepathname, FT_Long face_index, FT_Face* aface) {
  TARN_FORWARD(FT_New_Face);
  return real(library, filepathname, face_index, aface);
}

FT_Error FT_Select_Size(FT_Face face, FT_Int strike_index) {
  TARN_FORWARD(FT_Select_Size);
  return real(face, strike_index);
}

FT_Error FT_Done_Face(FT_Face face) {
  TARN_FORWARD(FT_Done_Face);
  return real(face);
}

// Together with FT_Activate_Size and FT_Done_Size, this lets one face keep several sizes; glyph
// loading uses whichever size is active.
FT_Error FT_New_Size(FT_Face face, FT_Size* size) {
  TARN_FORWARD(FT_New_Size);
  return real(face, size);
}

FT_Error FT_Done_Size(FT_Size size) {
  TARN_FORWARD(FT_Done_Size);
  return real(size);
}

FT_Error FT_Activate_Size(FT_Size size) {
  TARN_FORWARD(FT_Activate_Size);
  return real(size);
}

FT_Error FT_Set_Char_Size(FT_Face face, FT_F26Dot6 char_width, FT_F26Dot6 char_height, FT_UInt horz_resolution,
                          FT_UInt vert_resolution) {
  TARN_FORWARD(FT_Set_Char_Size);
  return real(face, char_width, char_height, horz_resolution, vert_resolution);
}

// FreeType answers 0 when the face has no glyph for charcode, and that 0 comes back unchanged.
FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong charcode) {
  TARN_FORWARD(FT_Get_Char_Index);
  return real(face, charcode);
}

FT_Error FT_Get_Kerning(FT_Face face, FT_UInt left_glyph, FT_UInt right_glyph, FT_UInt kern_mode,
                        FT_Vector* akerning) {
  TARN_FORWARD(FT_Get_Kerning);
  return real(face, left_glyph, right_glyph, kern_mode, akerning);
}

FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags) {
  TARN_FORWARD(FT_Load_Glyph);
  return real(face, glyph_index, load_flags);
}

FT_Error FT_Get_Glyph(FT_GlyphSlot slot, FT_Glyph* aglyph) {
  TARN_FORWARD(FT_Get_Glyph);
  return real(slot, aglyph);
}

void FT_Done_Glyph(FT_Glyph glyph) {
  TARN_FORWARD(FT_Done_Glyph);
  real(glyph);
}

void FT_Outline_Translate(const FT_Outline* outline, FT_Pos x_offset, FT_Pos y_offset) {
  TARN_FORWARD(FT_Outline_Translate);
  real(outline, x_offset, y_offset);
}

FT_Error FT_Outline_Render(FT_Library library, FT_Outline* outline, FT_Raster_Params* params) {
  TARN_FORWARD(FT_Outline_Render);
  return real(library, outline, params);
}

}  // extern "C"
