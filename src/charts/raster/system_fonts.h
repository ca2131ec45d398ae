// System fonts for characters the embedded font lacks, looked up through
// fontconfig (which honours FONTCONFIG_FILE) the first time one is needed.
#pragma once

#include <optional>
#include <string>

struct _FcConfig;

namespace tarn::charts {

struct SystemFontFile {
  std::string path;
  int index = 0;  // the face within a collection
  bool operator==(const SystemFontFile&) const = default;
};

class SystemFonts {
 public:
  SystemFonts() = default;
  ~SystemFonts();
  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

  // The best system font that has `rune`: a colour emoji font first for
  // flags and pictographs, a sans-serif one otherwise. Nothing when no
  // installed font has it, or fontconfig cannot be loaded or has no
  // configuration.
  std::optional<SystemFontFile> font_for(char32_t rune);

 private:
  _FcConfig* config_ = nullptr;
  bool loaded_ = false;
};

}  // namespace tarn::charts
