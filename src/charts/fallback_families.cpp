#include "charts/fallback_families.h"

#include <string_view>

#include "charts/raster/font_coverage.h"
#include "util/utf8.h"

namespace tarn::charts {
namespace {

constexpr std::string_view kGroupFamily = "<g font-family=\"sans-serif\"";
// Colour emoji fonts of Linux, macOS and Windows.
constexpr std::string_view kEmojiFamilies = ", 'Noto Color Emoji', 'Apple Color Emoji', 'Segoe UI Emoji'";
// Fonts with Japanese, Chinese and Korean glyphs on the same systems.
constexpr std::string_view kCjkFamilies =
    ", 'Noto Sans CJK JP', 'Noto Sans CJK SC', 'Noto Sans CJK KR', 'Hiragino Sans', 'Microsoft YaHei', "
    "'Malgun Gothic'";

}  // namespace

std::string WithFallbackFamilies(std::string svg) {
  const FontCoverage& embedded = FontCoverage::embedded();
  bool emoji = false;
  bool cjk = false;
  std::string_view rest = svg;
  while (!rest.empty()) {
    if (static_cast<unsigned char>(rest[0]) < 0x80) {
      rest.remove_prefix(1);
      continue;
    }
    char32_t rune = 0;
    const std::size_t length = utf8::decode(rest, rune);
    rest.remove_prefix(length == 0 ? 1 : length);
    if (embedded.has(rune)) continue;
    switch (fallback_kind(rune)) {
      case FallbackKind::Emoji: emoji = true; break;
      case FallbackKind::Cjk: cjk = true; break;
      case FallbackKind::Other: break;
    }
  }
  if (!emoji && !cjk) return svg;
  const std::size_t group = svg.find(kGroupFamily);
  if (group == std::string::npos) return svg;
  std::string families;
  if (emoji) families += kEmojiFamilies;
  if (cjk) families += kCjkFamilies;
  svg.insert(group + kGroupFamily.size() - 1, families);
  return svg;
}

}  // namespace tarn::charts
