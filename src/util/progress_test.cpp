/*
 * Drives TerminalProgress with a hand-set clock and a string writer to check throttling, erasing,
 * cutting to one row and replacing control bytes, then checks transfer_line and the formatters
 * against fixed texts.
 */
#include "util/progress.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

TEST(TerminalProgress, DrawsAtMostTenTimesASecondAndErasesOnce) {
  StringWriter out;
  TimePoint now{};
  {
    TerminalProgress progress(out, 80, [&now] { return now; });
    progress.clear();  // nothing drawn: nothing to erase
    EXPECT_EQ(out.text(), "");
    progress.show("one");
    now += 50ms;
    // This is 50 ms after the last draw, under kMinRedraw, so nothing is written.
    progress.show("dropped");
    now += 60ms;
    // This is 110 ms after "one" was drawn, so the redraw goes through; the dropped call did not
    // move the time of the last draw.
    progress.show("two");
    EXPECT_EQ(out.text(), "\rone\x1b[K\rtwo\x1b[K");
    progress.clear();
    // A second clear writes nothing, since the line is already erased.
    progress.clear();
    // After an erase the next line is drawn at once.
    progress.show("three");
    EXPECT_EQ(out.text(), "\rone\x1b[K\rtwo\x1b[K\r\x1b[K\rthree\x1b[K");
    out.clear();
  }
  EXPECT_EQ(out.text(), "\r\x1b[K");  // erased when it goes
}

TEST(TerminalProgress, KeepsToOneRow) {
  StringWriter out;
  TerminalProgress progress(out, 8, [] { return TimePoint{}; });
  progress.show("0123456789");
  // Width 8 leaves 7 bytes, with one column kept free.
  EXPECT_EQ(out.text(), "\r0123456\x1b[K");
}

TEST(TerminalProgress, NeverPassesControlCharactersOrHalfCharacters) {
  StringWriter out;
  TerminalProgress progress(out, 6, [] { return TimePoint{}; });
  // The escape and bell bytes of a title-setting sequence come out as '?', and the 7 bytes are cut
  // to 5.
  progress.show("a\x1b]0;x\x07");
  progress.clear();
  progress.show("ab\u00e9\u00e9");  // a b then two 2-byte characters; 5 bytes fit
  EXPECT_EQ(out.text(), "\ra?]0;\x1b[K\r\x1b[K\rab\u00e9\x1b[K");
}

TEST(ProgressTexts, Transfers) {
  struct Case {
    double done, total, elapsed;
    const char* line;
  };
  // A rate appears only from 0.5 s on, and the time left only while the total is not yet reached:
  // 24 MB left at 200 kB/s is 120 s, shown as 2 min 00 s.
  const Case cases[] = {
      {0, 0, 0, "Uploading 0 B"},
      {950, 0, 0.2, "Uploading 950 B"},
      {4'100'000, 0, 2, "Uploading 4.1 MB, 2.0 MB/s"},
      {4'000'000, 30'000'000, 0.1, "Uploading 4.0 MB of 30.0 MB"},
      {4'000'000, 30'000'000, 4, "Uploading 4.0 MB of 30.0 MB, 1.0 MB/s, 26 s left"},
      {6'000'000, 30'000'000, 30, "Uploading 6.0 MB of 30.0 MB, 200.0 kB/s, 2 min 00 s left"},
      {30'000'000, 30'000'000, 30, "Uploading 30.0 MB of 30.0 MB, 1.0 MB/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(transfer_line("Uploading", c.done, c.total, c.elapsed), c.line);
  EXPECT_EQ(format_seconds(3 * 3600 + 125), "3 h 02 min");
  EXPECT_EQ(format_byte_count(2.5e12), "2.5 TB");
}

}  // namespace
}  // namespace tarn
