// Ownership of a FreeType library instance, one per rasterisation.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string_view>

#include "util/error.h"

namespace tarn::charts {

struct FreeTypeLibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, FreeTypeLibraryCloser>;

Result<FreeTypeLibrary> open_freetype_library();

// "<what>: <FreeType's reason>".
Error freetype_error(std::string_view what, FT_Error code);

}  // namespace tarn::charts
