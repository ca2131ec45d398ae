// Tables at fixed widths, as golden text.
#include <gtest/gtest.h>

#include "view/table.h"

namespace tarn::view {
namespace {

// Two left-aligned text columns and a right-aligned number column, with natural widths of 13, 60
// and 6, so 83 columns in all with the gaps.
Table mentions() {
  Table t;
  t.columns = {{"OUTLET"}, {"TITLE"}, {"REACH", true}};
  t.rows = {{"blog.example", "My Game just became my most anticipated game", "2,677"},
            {"r/pcgaming", "Five wishlist-worthy games from this week, including My Game", "5,776"},
            {"Pixel Courier", "Is My Game worth your time? Early preview", "12,040"}};
  return t;
}

TEST(Table, NaturalWidthsWhenTheyFit) {
  EXPECT_EQ(render_table(mentions(), 100, Style(false)),
            "OUTLET         TITLE                                                          REACH\n"
            "blog.example   My Game just became my most anticipated game                   2,677\n"
            "r/pcgaming     Five wishlist-worthy games from this week, including My Game   5,776\n"
            "Pixel Courier  Is My Game worth your time? Early preview                     12,040\n");
}

// At 50 the title column takes what is left: 50 less 13, 6 and two gaps of 2, which is 27. Its
// cells end in "…".
TEST(Table, TheLongestTextGivesWayWithAnEllipsis) {
  EXPECT_EQ(render_table(mentions(), 50, Style(false)),
            "OUTLET         TITLE                         REACH\n"
            "blog.example   My Game just became my mos…   2,677\n"
            "r/pcgaming     Five wishlist-worthy games…   5,776\n"
            "Pixel Courier  Is My Game worth your time…  12,040\n");
}

// At 24 the narrowest widths of 8, 8 and 6 plus gaps need 26, so REACH goes. Then the widest
// column gives way one column at a time, ties going to the leftmost, until OUTLET and TITLE are 11
// each.
TEST(Table, ColumnsThatCannotFitAreLeftOutAndCounted) {
  // Numbers are never cut: the column goes, and the texts share the room.
  EXPECT_EQ(render_table(mentions(), 24, Style(false)),
            "OUTLET       TITLE\n"
            "blog.examp…  My Game ju…\n"
            "r/pcgaming   Five wishl…\n"
            "Pixel Cour…  Is My Game…\n"
            "(1 more column)\n");
  // left_out adds to the closing count even when every column is shown.
  Table t = mentions();
  t.left_out = 1;  // an identifier the caller dropped
  EXPECT_EQ(render_table(t, 40, Style(false)),
            "OUTLET         TITLE               REACH\n"
            "blog.example   My Game just bec…   2,677\n"
            "r/pcgaming     Five wishlist-wo…   5,776\n"
            "Pixel Courier  Is My Game worth…  12,040\n"
            "(1 more column)\n");
}

// Colour bolds the whole header line as one span; the rows stay plain.
TEST(Table, TheHeaderIsBoldWithColour) {
  Table t;
  t.columns = {{"A"}, {"B", true}};
  t.rows = {{"x", "1"}};
  EXPECT_EQ(render_table(t, 80, Style(true)), "\x1b[1mA  B\x1b[0m\nx  1\n");
}

}  // namespace
}  // namespace tarn::view
