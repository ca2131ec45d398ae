// A child process for a test that needs more than run_program: several at
// once, an interrupt, a time limit. Explicit argument list and environment,
// captured output, exit status, an optional interrupt.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tarn::e2e {

struct ProcessResult {
  int exit_code = -1;    // the exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that ended it, if any
  bool timed_out = false;  // killed after the time limit
  std::string out;
  std::string err;
};

class Process {
 public:
  // Starts `argv[0]` (a path) with exactly `env`; `input` is fed to its
  // standard input, which is then closed. A failure to start shows in
  // finish() as exit code -1 with the reason as standard error.
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& input = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  // Collects the output and waits for the end, killing the process after
  // `limit`.
  ProcessResult finish(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool finished_ = false;
  std::string start_error_;
};

ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& input = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace tarn::e2e
