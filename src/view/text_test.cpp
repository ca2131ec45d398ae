// The pieces of the human view's text: widths, numbers, dates, sparklines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "view/date_text.h"
#include "view/number_text.h"
#include "view/sparkline.h"
#include "view/text_width.h"

namespace tarn::view {
namespace {

// Width is counted in terminal columns: each CJK character and the flag take two, the combining
// acute takes none, the thumb with its skin-tone modifier takes two, and the tab counts as one.
TEST(TextWidth, CountsColumnsNotBytes) {
  struct Case {
    const char* text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"", 0},           {"abc", 3},        {"Æro Drift", 9},  {"日本語", 6},
      {"🇺🇸", 2},        {"e\u0301", 1},    {"👍🏽", 2},        {"a\tb", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(text_width(c.text), c.columns) << c.text;
}

// A cut keeps whole characters and leaves one column for "…". At width 5, 日本 takes 4 and the
// ellipsis 1, since a third wide character would need 7. Width 1 leaves only the ellipsis, and
// width 0 leaves nothing.
TEST(TextWidth, FitCutsAtCharactersAndEndsWithAnEllipsis) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* fitted;
  };
  const Case cases[] = {
      {"Meet the team", 20, "Meet the team"},
      {"Meet the team", 13, "Meet the team"},
      {"Meet the team", 8, "Meet th…"},
      {"Æro Drift", 4, "Æro…"},
      {"日本語です", 5, "日本…"},   // a wide character never half shown
      {"abc", 1, "…"},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_text(c.text, c.width), c.fitted) << c.text << " in " << c.width;
  // pad_text pads by columns, not bytes: 日本 is 4 columns, so 2 blanks make 6; with right set, the
  // blanks go first.
  EXPECT_EQ(pad_text("日本", 6), "日本  ");
  EXPECT_EQ(pad_text("42", 5, true), "   42");
}

TEST(TextWidth, TextFromTheServiceCannotSteerTheTerminal) {
  // ESC, newline, tab, DEL and the C1 next-line each become one blank, so the bracketed rest of an
  // escape shows as plain text.
  EXPECT_EQ(printable_line("a\x1b[31mred\x1b[0m\nb\tc\x7f\u0085d"), "a [31mred [0m b c  d");
  EXPECT_EQ(printable_line("Æro Drift 🇺🇸"), "Æro Drift 🇺🇸");
}

// Each direction override and isolate: on a terminal "abc" RLO "exe.txt"
// reads "abctxt.exe".
TEST(TextWidth, DirectionControlsBecomeBlanksThatTakeAColumn) {
  struct Case {
    const char* name;
    const char* control;
  };
  const Case cases[] = {
      {"LRE", "\u202A"}, {"RLE", "\u202B"}, {"PDF", "\u202C"}, {"LRO", "\u202D"}, {"RLO", "\u202E"},
      {"LRI", "\u2066"}, {"RLI", "\u2067"}, {"FSI", "\u2068"}, {"PDI", "\u2069"},
  };
  // Each control becomes one blank, and the raw text already counts it as one column. So
  // text_width gives 11 both before and after, and fit_text to 6 keeps "abc e" and the ellipsis.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sent = std::string("abc") + c.control + "exe.txt";
    const std::string shown = printable_line(sent);
    EXPECT_EQ(shown, "abc exe.txt");
    EXPECT_EQ(printable_line(std::string(c.control) + c.control), "  ");
    // Measured before or after, the text takes the columns it is shown in,
    // so padding and cutting keep the table's columns in line.
    EXPECT_EQ(text_width(sent), 11u);
    EXPECT_EQ(text_width(shown), 11u);
    EXPECT_EQ(pad_text(shown, 13), "abc exe.txt  ");
    EXPECT_EQ(fit_text(shown, 6), "abc e…");
    EXPECT_EQ(printable_line(std::string("שלום") + c.control + "abc"), "שלום abc");
  }
}

// Right-to-left letters and the RLM and LRM marks pass through unchanged; the marks and the vowel
// marks take no column, so "a" RLM "b" LRM is 2 wide.
TEST(TextWidth, RightToLeftTextIsKeptAsItCame) {
  struct Case {
    const char* text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"שלום", 4},
      {"مرحبا", 5},
      {"مَرْحَبًا", 5},            // vowel marks take no column
      {"Drift שלום 2", 12},
      {"a\u200Fb\u200E", 2},   // marks (RLM, LRM) turn no run of letters around: kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable_line(c.text), c.text);
    EXPECT_EQ(text_width(c.text), c.columns) << c.text;
  }
}

TEST(NumberText, GroupsThousandsAndKeepsFewDecimals) {
  struct Case {
    double value;
    const char* text;
    const char* signed_text;
  };
  // 0.265 prints as 0.2650 and loses its zero, and -1234567.5 prints as 1234567.50 and keeps .5.
  // -0.00001 rounds to 0.0000, leaving "0" with no sign, and the signed text of 0 has no plus.
  const Case cases[] = {
      {0, "0", "0"},
      {7, "7", "+7"},
      {1264, "1,264", "+1,264"},
      {-29, "-29", "-29"},
      {4153800, "4,153,800", "+4,153,800"},
      {-1234567.5, "-1,234,567.5", "-1,234,567.5"},
      {3171.444, "3,171.44", "+3,171.44"},
      {0.0476, "0.0476", "+0.0476"},
      {0.265, "0.265", "+0.265"},
      {-0.00001, "0", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_text(c.value), c.text) << c.value;
    EXPECT_EQ(signed_number_text(c.value), c.signed_text) << c.value;
  }
}

// In Europe/Copenhagen, a December 19:37 UTC shows as 20:37 and a June 23:30 UTC as 01:30 the next
// day. 19:37 at -05:00, which is 00:37 UTC, shows as 01:37. looks_like_date agrees with date_text
// in every case.
TEST(DateText, DatesAndTimesAsAPersonReadsThem) {
  const char* saved = std::getenv("TZ");
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("TZ", "Europe/Copenhagen", 1);
  ::tzset();
  struct Case {
    const char* text;
    const char* shown;  // empty: not a date
  };
  const Case cases[] = {
      {"2026-12-11", "Fri 11 Dec 2026"},
      {"2024-02-29", "Thu 29 Feb 2024"},
      {"2026-12-16T19:37:00Z", "Wed 16 Dec 2026 20:37"},           // in the local zone
      {"2026-06-30T23:30:00.123Z", "Wed 1 Jul 2026 01:30"},         // summer time, the next day
      {"2026-12-16T19:37:00-05:00", "Thu 17 Dec 2026 01:37"},
      {"2025-02-30", ""},
      {"2026-12", ""},
      {"youtube", ""},
      {"2026-12-16 19:37", ""},
  };
  for (const Case& c : cases) {
    auto shown = date_text(c.text);
    EXPECT_EQ(shown.value_or(""), c.shown) << c.text;
    EXPECT_EQ(looks_like_date(c.text), std::string(c.shown) != "") << c.text;
  }
  if (saved != nullptr) {
    ::setenv("TZ", previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// In the second case the span runs from 0 to 238. 160 sits at 160/238×7 ≈ 4.7, which rounds to
// level 5, ▆, and 200 at ≈ 5.9, level 6, ▇.
TEST(Sparkline, OneBlockPerValueScaledToTheRange) {
  EXPECT_EQ(sparkline({}), "");
  EXPECT_EQ(sparkline({160, 238, 231, 165, 172, 200, 0}), "▆██▆▆▇▁");
  EXPECT_EQ(sparkline({0, 1, 2, 3, 4, 5, 6, 7}), "▁▂▃▄▅▆▇█");
  EXPECT_EQ(sparkline({5, 5, 5}), "▄▄▄");
  EXPECT_EQ(sparkline({-3, 3}), "▁█");
}

}  // namespace
}  // namespace tarn::view
