/*
 * Splits UTF-8 text into runs that share a font, working on clusters so that a base character and
 * the marks, selectors, skin tones and joined characters after it stay in the base's run. A pair
 * of regional indicators forms one flag cluster. When no font has a flag, it falls back to its
 * ASCII letters in the embedded font.
 */
#include "charts/raster/text_runs.h"

#include "charts/raster/font_coverage.h"
#include "util/utf8.h"

namespace tarn::charts {
namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

bool extends_previous(char32_t r) {
  return (r >= 0xFE00 && r <= 0xFE0F) || (r >= 0xE0100 && r <= 0xE01EF) ||  // variation selectors
         (r >= 0x1F3FB && r <= 0x1F3FF) ||                                   // skin tones
         (r >= 0x0300 && r <= 0x036F) || (r >= 0x1AB0 && r <= 0x1AFF) ||     // combining marks
         (r >= 0x1DC0 && r <= 0x1DFF) || (r >= 0x20D0 && r <= 0x20FF) || (r >= 0xFE20 && r <= 0xFE2F) ||
         (r >= 0x3099 && r <= 0x309A) ||  // kana voicing marks
         (r >= 0xE0020 && r <= 0xE007F);  // tag characters of subdivision flags
}

std::vector<char32_t> decode_all(std::string_view text) {
  std::vector<char32_t> runes;
  while (!text.empty()) {
    char32_t rune = 0;
    const std::size_t length = utf8::decode(text, rune);
    // A byte that does not decode still advances by one and adds the rune decode left, so
    // malformed input cannot stall the loop.
    text.remove_prefix(length == 0 ? 1 : length);
    runes.push_back(rune);
  }
  return runes;
}

}  // namespace

std::vector<TextRun> split_runs(std::string_view text, const std::function<int(char32_t)>& font_of) {
  const std::vector<char32_t> runes = decode_all(text);
  std::vector<TextRun> runs;
  auto append = [&runs](int font, const std::string& part) {
    if (runs.empty() || runs.back().font != font) runs.push_back({font, {}});
    runs.back().text += part;
  };
  std::size_t i = 0;
  while (i < runes.size()) {
    // One cluster: a character and what extends it, or a flag.
    const std::size_t start = i++;
    const bool flag = is_regional_indicator(runes[start]);
    if (flag && i < runes.size() && is_regional_indicator(runes[i])) ++i;
    while (i < runes.size()) {
      if (extends_previous(runes[i])) {
        ++i;
      } else if (runes[i] == kZeroWidthJoiner) {
        // A joiner pulls the next character into the cluster too; at the end of the text it takes
        // only itself.
        i += i + 1 < runes.size() ? 2 : 1;
      } else {
        break;
      }
    }
    std::string cluster;
    for (std::size_t k = start; k < i; ++k) utf8::append(cluster, runes[k]);

    // The whole cluster takes the font of its first character, so a mark is drawn with its base.
    const int font = font_of(runes[start]);
    if (font != kNoFont) {
      append(font, cluster);
    } else if (flag) {
      std::string letters;
      for (std::size_t k = start; k < i; ++k) {
        // Indicators start at 0x1F1E6 for A, so 0x1F1FA and 0x1F1F8 give "US"; other runes in the
        // cluster are dropped.
        if (is_regional_indicator(runes[k])) letters += static_cast<char>('A' + (runes[k] - 0x1F1E6));
      }
      append(kEmbeddedFont, letters);
    } else {
      append(kEmbeddedFont, cluster);
    }
  }
  return runs;
}

}  // namespace tarn::charts
