/*
 * Finds which characters a font maps to a real glyph. It walks the sfnt table directory to the
 * cmap table, picks the best Unicode subtable, and expands that subtable's groups or segments
 * character by character into sorted ranges. All reads go through Bytes, which returns 0 past the
 * end, so damaged offsets end loops instead of reading outside the data. has() binary-searches the
 * ranges, and fallback_kind sorts missing characters by fixed Unicode blocks.
 */
#include "charts/raster/font_coverage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "charts/raster/embedded_font.h"

namespace tarn::charts {
namespace {

// Big-endian reads that give 0 past the end, so a truncated font reads as
// one that covers less.
struct Bytes {
  std::string_view data;
  // Any read that would cross the end gives 0, which callers treat as an empty count, a missing
  // table or glyph 0.
  std::uint32_t u16(std::size_t at) const {
    if (at + 2 > data.size()) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) << 8 |
                                      static_cast<unsigned char>(data[at + 1]));
  }
  std::uint32_t u32(std::size_t at) const { return u16(at) << 16 | u16(at + 2); }
};

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// Extends the last range only when the new rune follows it by exactly one; any other rune starts a
// new range, and the ranges are sorted later.
void add(Ranges& ranges, char32_t rune) {
  if (!ranges.empty() && ranges.back().second + 1 == rune) {
    ranges.back().second = rune;
  } else {
    ranges.emplace_back(rune, rune);
  }
}

void read_format12(const Bytes& b, std::size_t table, Ranges& ranges) {
  // Format 12 stores its group count at offset 12, then 12-byte groups from offset 16: first
  // character, last character and the first glyph.
  const std::uint32_t groups = b.u32(table + 12);
  // The cap of 0x110000 groups bounds the loop when a damaged count is huge.
  for (std::uint32_t g = 0; g < groups && g < 0x110000; ++g) {
    const std::size_t at = table + 16 + 12 * static_cast<std::size_t>(g);
    if (at + 12 > b.data.size()) break;
    const std::uint32_t first = b.u32(at);
    // Capped at the highest code point; a group whose first character exceeds its last adds
    // nothing.
    const std::uint32_t last = std::min<std::uint32_t>(b.u32(at + 4), 0x10FFFF);
    std::uint32_t glyph = b.u32(at + 8);
    // Glyphs run consecutively through a group, and glyph 0 means the character is missing.
    for (std::uint32_t c = first; c <= last; ++c, ++glyph) {
      if (glyph != 0) add(ranges, c);
    }
  }
}

void read_format4(const Bytes& b, std::size_t table, Ranges& ranges) {
  // The segment count is stored doubled at offset 6. End codes start at 14 and are followed by a
  // 2-byte pad, then start codes, deltas and range offsets, each 2 × segments bytes long.
  const std::size_t segments = b.u16(table + 6) / 2;
  const std::size_t ends = table + 14;
  const std::size_t starts = ends + 2 * segments + 2;
  const std::size_t deltas = starts + 2 * segments;
  const std::size_t offsets = deltas + 2 * segments;
  for (std::size_t s = 0; s < segments; ++s) {
    const std::uint32_t first = b.u16(starts + 2 * s);
    const std::uint32_t last = b.u16(ends + 2 * s);
    const std::uint32_t delta = b.u16(deltas + 2 * s);
    const std::uint32_t offset = b.u16(offsets + 2 * s);
    // 0xFFFF is excluded because it closes the last segment and is not a real character.
    for (std::uint32_t c = first; c <= last && c != 0xFFFF; ++c) {
      std::uint32_t glyph = 0;
      if (offset == 0) {
        // The delta is added modulo 65536, so a stored 0xFFFF works as −1.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // A range offset is counted from its own position in the offsets array: the glyph index
        // sits at offsets + 2s + offset + 2(c − first).
        glyph = b.u16(offsets + 2 * s + offset + 2 * (c - first));
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      if (glyph != 0) add(ranges, c);
    }
  }
}

}  // namespace

FontCoverage FontCoverage::of(std::string_view font) {
  FontCoverage coverage;
  const Bytes b{font};
  std::size_t cmap = 0;
  // Table count at offset 4; the 16-byte table records begin at offset 12, each with the tag first
  // and the table's offset at +8.
  const std::uint32_t tables = b.u16(4);
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::size_t record = 12 + 16 * static_cast<std::size_t>(t);
    // The clamped start keeps substr from throwing when a record lies past the end of the data; it
    // then compares as empty text.
    if (font.substr(std::min(record, font.size()), 4) == "cmap") cmap = b.u32(record + 8);
  }
  // No cmap table means the coverage stays empty and has() is false for every rune.
  if (cmap == 0) return coverage;
  // The widest Unicode subtable: full Unicode (3,10) before the BMP (3,1 or 0,x).
  std::size_t best = 0;
  int best_rank = 0;
  const std::uint32_t subtables = b.u16(cmap + 2);
  for (std::uint32_t s = 0; s < subtables; ++s) {
    const std::size_t record = cmap + 4 + 8 * static_cast<std::size_t>(s);
    const std::uint32_t platform = b.u16(record);
    const std::uint32_t encoding = b.u16(record + 2);
    // Subtable offsets are counted from the start of the cmap table.
    const std::size_t table = cmap + b.u32(record + 4);
    const std::uint32_t format = b.u16(table);
    int rank = 0;
    // A format 12 subtable ranks 2 and a format 4 subtable ranks 1; among equal ranks the first
    // one found is kept.
    if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) rank = 2;
    if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) rank = 1;
    if (rank > best_rank) {
      best_rank = rank;
      best = table;
    }
  }
  if (best_rank == 2) read_format12(b, best, coverage.ranges_);
  if (best_rank == 1) read_format4(b, best, coverage.ranges_);
  // has() needs sorted ranges, and a subtable's segments or groups may not be stored in order.
  std::sort(coverage.ranges_.begin(), coverage.ranges_.end());
  return coverage;
}

const FontCoverage& FontCoverage::embedded() {
  static const FontCoverage coverage = of(embedded_font());  // immutable once made
  return coverage;
}

bool FontCoverage::has(char32_t rune) const {
  // upper_bound finds the first range starting after `rune`, so only the range before it can hold
  // the rune. With ranges (32,126) and (160,255), rune 200 selects (160,255), and 200 ≤ 255, so
  // the font has it.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), rune,
                                [](char32_t r, const std::pair<char32_t, char32_t>& range) { return r < range.first; });
  return after != ranges_.begin() && rune <= std::prev(after)->second;
}

FallbackKind fallback_kind(char32_t rune) {
  // Emoji blocks are tested before the CJK blocks; symbols in 2600–27BF and 2B00–2BFF count as
  // emoji.
  if (is_regional_indicator(rune) || (rune >= 0x1F000 && rune <= 0x1FAFF) || (rune >= 0x2600 && rune <= 0x27BF) ||
      (rune >= 0x2B00 && rune <= 0x2BFF)) {
    return FallbackKind::Emoji;
  }
  if ((rune >= 0x1100 && rune <= 0x11FF) || (rune >= 0x2E80 && rune <= 0x9FFF) || (rune >= 0xA960 && rune <= 0xA97F) ||
      (rune >= 0xAC00 && rune <= 0xD7FF) || (rune >= 0xF900 && rune <= 0xFAFF) || (rune >= 0xFE30 && rune <= 0xFE4F) ||
      (rune >= 0xFF00 && rune <= 0xFFEF) || (rune >= 0x20000 && rune <= 0x3FFFF)) {
    return FallbackKind::Cjk;
  }
  // Everything else, Latin and Cyrillic included, needs only some other font.
  return FallbackKind::Other;
}

}  // namespace tarn::charts
