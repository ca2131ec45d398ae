// Running a program whose standard error is a terminal (a pseudo-terminal
// this test holds) while its standard output goes to a pipe, as in
// `tarn ... > out.json` typed at a shell.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tarn::e2e {

struct TerminalRun {
  int exit_code = -1;
  std::string out;       // standard output, as the pipe got it
  std::string terminal;  // everything written to the terminal
};

TerminalRun run_with_terminal_stderr(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env,
                                     std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace tarn::e2e
