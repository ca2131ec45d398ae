// Running a program on a pseudo-terminal this test holds, as a person runs
// it at a terminal: standard input, output and (unless asked otherwise)
// error are the terminal, which is also the program's controlling terminal
// (/dev/tty). The test's side can answer what the program asks the terminal.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarn::e2e {

struct TerminalSession {
  int columns = 80;
  int rows = 24;
  int width_px = 0;  // as the terminal driver reports it; 0 for unknown
  int height_px = 0;
  bool error_on_terminal = true;  // false: standard error goes to a pipe
  // When the program has written `first` (a query), the terminal answers
  // `second`, once each.
  std::vector<std::pair<std::string, std::string>> answers;
};

struct TerminalSessionRun {
  int exit_code = -1;
  std::string terminal;  // everything written to the terminal, bytes as written
  std::string err;       // standard error when it is a pipe
};

TerminalSessionRun run_on_terminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                   const TerminalSession& session,
                                   std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace tarn::e2e
