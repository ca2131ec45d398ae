/*
 * Tests the time-limit parsing for many command lines, that only diagnostics lines arm a timer,
 * that stopping or moving a watchdog keeps the process alive, and that an unstopped one ends the
 * process with status 124 and empty stderr.
 */
#include "commands/diagnostics/watchdog.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn::commands {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(DiagnosticTimeLimit, OnlyDiagnosticsGetLinesHaveOne) {
  struct Case {
    std::vector<std::string> words;
    std::optional<Duration> limit;
  };
  // Each case pairs a command line with the limit expected, or none.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"version"}, std::nullopt},
      {{"diagnostics"}, std::nullopt},
      {{"diagnostics", "list"}, std::nullopt},
      {{"auth", "diagnostics", "get"}, std::nullopt},
      {{"diagnostics", "get", "--host"}, std::nullopt},  // host selection fails; so will the run
      {{"diagnostics", "get"}, seconds(30)},
      {{"diagnostics", "get", "--timeout", "2s"}, seconds(2)},
      {{"--host", "https://x.example", "diagnostics", "get", "--timeout=10m"}, minutes(10)},
      {{"diagnostics", "--host=https://x.example", "get", "--timeout", "150ms"}, milliseconds(150)},
      // A timeout the batch will refuse, or options that don't parse, leave the default.
      {{"diagnostics", "get", "--timeout", "0"}, seconds(30)},
      {{"diagnostics", "get", "--timeout", "11m"}, seconds(30)},
      {{"diagnostics", "get", "--timeout", "-5s"}, seconds(30)},
      {{"diagnostics", "get", "--timeout", "soon"}, seconds(30)},
      {{"diagnostics", "get", "--timeout", "2s", "extra"}, seconds(30)},
      {{"diagnostics", "get", "--bogus", "--timeout", "2s"}, seconds(30)},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the words into one line so that a failing case names its input.
    for (const std::string& w : c.words) line += w + " ";
    EXPECT_EQ(diagnostic_time_limit(c.words), c.limit) << line;
  }
}

TEST(DiagnosticWatchdog, OtherLinesGetNoTimer) {
  EXPECT_FALSE(diagnostic_invocation_watchdog({"version"}).armed());
  EXPECT_TRUE(diagnostic_invocation_watchdog({"diagnostics", "get"}).armed());
}

// Sleeps well past the 200 ms deadline after stopping, so the test process surviving shows that
// stop() cancelled the exit.
TEST(DiagnosticWatchdog, StoppedTimerLetsTheProcessLive) {
  DiagnosticWatchdog watchdog(milliseconds(200));
  watchdog.stop();
  EXPECT_FALSE(watchdog.armed());
  std::this_thread::sleep_for(milliseconds(400));
  // The moved-to object owns the running timer; the five-minute limit is never reached before the
  // destructors stop it.
  DiagnosticWatchdog moved_from(minutes(5));
  DiagnosticWatchdog moved_to = std::move(moved_from);
  EXPECT_TRUE(moved_to.armed());
}  // the destructors stop the timers

TEST(DiagnosticWatchdogDeathTest, EndsTheProcessWith124WithoutOutput) {
  // In the "threadsafe" style the death test's child re-runs the test binary from the start, so
  // the timer thread begins in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The 50 ms timer fires during the 5 s sleep, so the child never writes its message and exits
  // 124; "^$" requires stderr to be empty.
  EXPECT_EXIT(
      {
        DiagnosticWatchdog watchdog(milliseconds(50));
        std::this_thread::sleep_for(seconds(5));
        std::fputs("still running", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(124), "^$");
}

}  // namespace
}  // namespace tarn::commands
