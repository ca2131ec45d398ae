#include "support/terminal_stderr.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/exec_lists.h"
#include "support/raw_terminal.h"

namespace tarn::e2e {

TerminalRun run_with_terminal_stderr(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& env,
                                     std::chrono::milliseconds limit) {
  TerminalRun run;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  RawTerminal terminal;
  if (!open_raw_terminal(size, terminal)) return run;
  const int master = terminal.master;
  const int slave = terminal.slave;
  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;

  const ExecLists lists(argv, env);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(slave, 2);
    ::execve(lists.program(), lists.argv(), lists.envp());
    ::_exit(127);
  }
  ::close(slave);
  ::close(out_pipe[1]);
  if (pid < 0) {
    ::close(master);
    ::close(out_pipe[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool out_open = true;
  bool terminal_open = true;
  while (out_open || terminal_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {terminal_open ? master : -1, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    char buffer[4096];
    if (fds[0].revents != 0) {
      ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n > 0) run.out.append(buffer, static_cast<std::size_t>(n)); else out_open = false;
    }
    if (fds[1].revents != 0) {
      // The terminal reads as ended (EIO) once the last writer has gone.
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) run.terminal.append(buffer, static_cast<std::size_t>(n)); else terminal_open = false;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(master);
  ::close(out_pipe[0]);
  return run;
}

}  // namespace tarn::e2e
