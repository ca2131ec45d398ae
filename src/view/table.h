// An aligned table sized to a terminal's width.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "view/style.h"

namespace tarn::view {

struct Table {
  struct Column {
    std::string title;
    bool right_aligned = false;  // numbers
    bool whole = false;          // never cut (numbers and dates); texts give way
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // one text per column, single-line
  std::size_t left_out = 0;  // columns the caller left out for want of room, counted in the header
};

// The table in at most `width` columns a line: a header, then the rows,
// columns two blanks apart. When the natural widths do not fit, the widest
// text column gives way first, its cells ending in "…"; columns that still
// do not fit are left out from the right, and a last line says how many
// (with `left_out`).
std::string render_table(const Table& table, std::size_t width, const Style& style);

}  // namespace tarn::view
