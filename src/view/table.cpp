#include "view/table.h"

#include <algorithm>

#include "view/text_width.h"

namespace tarn::view {

namespace {

constexpr std::size_t kGap = 2;
// A text column is not cut narrower than this (nor than its title).
constexpr std::size_t kNarrowest = 8;

// The line width of the first `count` columns of `widths`.
std::size_t total_width(const std::vector<std::size_t>& widths, std::size_t count) {
  std::size_t sum = 0;
  for (std::size_t c = 0; c < count; ++c) sum += widths[c];
  return count == 0 ? 0 : sum + kGap * (count - 1);
}

}  // namespace

std::string render_table(const Table& table, std::size_t width, const Style& style) {
  std::vector<std::size_t> widths;
  std::vector<std::size_t> floors;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    std::size_t natural = text_width(table.columns[c].title);
    for (const auto& row : table.rows) {
      if (c < row.size()) natural = std::max(natural, text_width(row[c]));
    }
    widths.push_back(natural);
    const std::size_t floor = table.columns[c].right_aligned || table.columns[c].whole
                                  ? natural
                                  : std::max(text_width(table.columns[c].title), std::min(natural, kNarrowest));
    floors.push_back(floor);
  }

  // Leave out columns from the right while even their narrowest do not
  // fit; then give way one column at a time, always the widest that can.
  std::size_t shown = widths.size();
  while (shown > 1 && total_width(floors, shown) > width) --shown;
  while (total_width(widths, shown) > width) {
    std::size_t widest = shown;
    for (std::size_t c = 0; c < shown; ++c) {
      if (widths[c] > floors[c] && (widest == shown || widths[c] > widths[widest])) widest = c;
    }
    if (widest == shown) break;
    --widths[widest];
  }

  auto line = [&](auto cell_of) {
    std::string out;
    for (std::size_t c = 0; c < shown; ++c) {
      const bool last = c + 1 == shown;
      std::string cell = fit_text(cell_of(c), widths[c]);
      const bool right = table.columns[c].right_aligned;
      out += last && !right ? cell : pad_text(cell, widths[c], right);
      if (!last) out += std::string(kGap, ' ');
    }
    return out;
  };

  std::string out = style.bold(line([&](std::size_t c) { return table.columns[c].title; })) + "\n";
  for (const auto& row : table.rows) {
    out += line([&](std::size_t c) { return c < row.size() ? row[c] : std::string(); });
    out += "\n";
  }
  if (shown < table.columns.size() || table.left_out > 0) {
    const std::size_t hidden = table.columns.size() - shown + table.left_out;
    out += style.dim(fit_text("(" + std::to_string(hidden) + (hidden == 1 ? " more column" : " more columns") +
                              ")",
                              width)) +
           "\n";
  }
  return out;
}

}  // namespace tarn::view
