/*
 * Tests reading field 22 from stat entries, including command names that hold blanks and
 * parentheses, and from the live entries of this process and of a forked child before and after it
 * is reaped.
 */
#include "util/process_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tarn {
namespace {

// A stat entry whose field 22 is `start`, for a process named `name`.
std::string stat_entry(const std::string& name, const std::string& start) {
  std::string text = "4242 (" + name + ") S";
  // Fields 4 to 21 hold their own numbers, so the start value given is field 22, the one after
  // them.
  for (int field = 4; field <= 21; ++field) text += " " + std::to_string(field);
  return text + " " + start + " 0 0 0\n";
}

TEST(ProcessStartTest, ReadsFieldTwentyTwoWhateverTheName) {
  struct Case {
    const char* name;
    std::string stat;
    std::optional<unsigned long long> start;
  };
  const Case cases[] = {
      {"plain name", stat_entry("sleep", "98765"), 98765},
      {"blanks and parentheses in the name", stat_entry("a) b (c ) 7", "98765"), 98765},
      {"cut short", "4242 (sleep) S 1 2 3\n", std::nullopt},
      {"no name", "4242 S 1 2 3", std::nullopt},
      {"not a number", stat_entry("sleep", "-1"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(start_ticks_of_stat(c.stat), c.start);
  }
}

TEST(ProcessStartTest, ReadsRunningProcessesOnly) {
  auto mine = process_start_ticks(::getpid());
  ASSERT_TRUE(mine);
  pid_t child = ::fork();
  // The child waits in pause until it is killed, so it is still running when its entry is read.
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  auto theirs = process_start_ticks(child);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(theirs);
  // The child was forked after this process started, so its start can be no earlier than this
  // one's.
  EXPECT_GE(*theirs, *mine);
  EXPECT_FALSE(process_start_ticks(child)) << "a reaped process has no entry";
}

}  // namespace
}  // namespace tarn
