#include "view/text_width.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "util/utf8.h"

namespace tarn::view {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Characters that take no column of their own. The direction controls are
// not among them: the view shows each as a blank.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x200B, 0x200F}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// Characters drawn two columns wide: East Asian wide and full-width forms and
// the emoji blocks.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0},
    {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F},
    {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
    {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
    {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB},
    {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The direction overrides and isolates (LRE, RLE, PDF, LRO, RLO; LRI, RLI,
// FSI, PDI): they reorder what follows them on the line, so that a name sent
// as "abc" RLO "exe.txt" would read "abctxt.exe".
bool is_direction_control(char32_t rune) {
  return (rune >= 0x202A && rune <= 0x202E) || (rune >= 0x2066 && rune <= 0x2069);
}

bool in(const Range* begin, const Range* end, char32_t rune) {
  for (const Range* r = begin; r != end; ++r) {
    if (rune >= r->first && rune <= r->last) return true;
  }
  return false;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

int rune_width(char32_t rune) {
  if (rune < 0x300) return 1;    // Latin text, the common case, before any table
  if (rune == 0x200D) return 0;  // zero-width joiner
  if (in(std::begin(kZeroWidth), std::end(kZeroWidth), rune)) return 0;
  if (in(std::begin(kWide), std::end(kWide), rune)) return 2;
  return 1;
}

std::size_t text_width(std::string_view text) {
  std::size_t width = 0;
  while (!text.empty()) {
    if (static_cast<unsigned char>(text[0]) < 0x80 && text[0] != '\x1b') {
      ++width;
      text.remove_prefix(1);
      continue;
    }
    // The view's own colour sequences (ESC [ ... m) take no room.
    if (text.size() >= 2 && text[0] == '\x1b' && text[1] == '[') {
      std::size_t end = 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
      text.remove_prefix(std::min(end + 1, text.size()));
      continue;
    }
    char32_t rune = 0;
    const std::size_t length = utf8::decode(text, rune);
    width += static_cast<std::size_t>(rune_width(rune));
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return width;
}

std::string printable_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
      out += c < 0x20 || c == 0x7f ? ' ' : text[0];
      text.remove_prefix(1);
      continue;
    }
    char32_t rune = 0;
    const std::size_t length = utf8::decode(text, rune);
    if (length == 0) {  // not UTF-8: passed on as it came
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    if (rune <= 0x9f || is_direction_control(rune)) {
      out += ' ';
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string fit_text(std::string_view text, std::size_t width) {
  if (text_width(text) <= width) return std::string(text);
  if (width == 0) return {};
  std::string out;
  std::size_t used = 0;
  while (!text.empty()) {
    char32_t rune = 0;
    std::size_t length = utf8::decode(text, rune);
    if (length == 0) length = 1;
    const auto w = static_cast<std::size_t>(rune_width(rune));
    if (used + w > width - 1) break;  // one column stays for the ellipsis
    out.append(text.substr(0, length));
    used += w;
    text.remove_prefix(length);
  }
  out += "…";
  return out;
}

std::string wrap_text(std::string_view text, std::size_t width) {
  std::string out;
  std::string line;
  for (const std::string_view word : words_of(text)) {
    if (!line.empty() && text_width(line) + 1 + text_width(word) > width) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  return out + line + "\n";
}

std::string pad_text(std::string_view text, std::size_t width, bool right_aligned) {
  const std::size_t used = text_width(text);
  if (used >= width) return std::string(text);
  const std::string blanks(width - used, ' ');
  return right_aligned ? blanks + std::string(text) : std::string(text) + blanks;
}

}  // namespace tarn::view
