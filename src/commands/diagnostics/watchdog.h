// The hard time limit of `tarn diagnostics get`: a timer, started before
// anything else of the run, that ends the process with exit status 124 and
// no further output when the batch's time limit plus one second passes. It
// covers a request or read that does not return; other command lines get no
// timer at all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/duration.h"
#include "util/exit_timer.h"

namespace tarn::commands {

// The exit status of a run the watchdog ended.
inline constexpr int kWatchdogExitStatus = 124;

class DiagnosticWatchdog {
 public:
  DiagnosticWatchdog();  // no timer
  // Ends the process `after` from now unless stopped first.
  explicit DiagnosticWatchdog(Duration after);

  bool armed() const { return timer_.armed(); }
  // Cancels the timer; does nothing when there is none.
  void stop() { timer_.stop(); }

 private:
  ExitTimer timer_;
};

// The batch's time limit of a command line: the --timeout of a "diagnostics
// get" line when it parses and lies in (0, 10m], else 30 seconds; nothing
// for any other line (--host options are looked through).
std::optional<Duration> diagnostic_time_limit(const std::vector<std::string>& words);

// The program's entry calls this first, with the whole argument list.
DiagnosticWatchdog diagnostic_invocation_watchdog(const std::vector<std::string>& words);

}  // namespace tarn::commands
