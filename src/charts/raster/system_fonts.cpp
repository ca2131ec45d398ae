#include "charts/raster/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include "charts/raster/font_coverage.h"
#include "charts/raster/raster_libraries.h"

namespace tarn::charts {

SystemFonts::~SystemFonts() {
  if (config_ != nullptr) FcConfigDestroy(config_);
}

std::optional<SystemFontFile> SystemFonts::font_for(char32_t rune) {
  if (!loaded_) {
    loaded_ = true;
    // Without fontconfig there are no system fonts to find, as without a
    // configuration: the text still draws in the embedded font.
    if (!require_fontconfig()) config_ = FcInitLoadConfigAndFonts();
  }
  if (config_ == nullptr) return std::nullopt;

  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return std::nullopt;
  const char* family = fallback_kind(rune) == FallbackKind::Emoji ? "emoji" : "sans-serif";
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // The character weighs more than the family when fontconfig ranks fonts.
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, rune);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcCharSetDestroy(wanted);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;

  // The best match may still lack it, when no font has it.
  std::optional<SystemFontFile> found;
  FcCharSet* has = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, rune) &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found = SystemFontFile{reinterpret_cast<const char*>(file), index};
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace tarn::charts
