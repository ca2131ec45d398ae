#include "charts/raster/freetype_library.h"

#include <cstdio>
#include <string>

#include "charts/raster/raster_libraries.h"
#include "util/try.h"

namespace tarn::charts {

Result<FreeTypeLibrary> open_freetype_library() {
  TRY(require_freetype());
  FT_Library library = nullptr;
  if (const FT_Error code = FT_Init_FreeType(&library)) return freetype_error("start FreeType", code);
  return FreeTypeLibrary(library);
}

Error freetype_error(std::string_view what, FT_Error code) {
  std::string message(what);
  message += ": ";
  if (const char* reason = FT_Error_String(code)) {
    message += reason;
  } else {
    char number[32];
    std::snprintf(number, sizeof number, "FreeType error 0x%02x", static_cast<unsigned>(code));
    message += number;
  }
  return Error::plain(std::move(message));
}

}  // namespace tarn::charts
