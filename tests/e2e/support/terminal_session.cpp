#include "support/terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include "support/exec_lists.h"
#include "support/raw_terminal.h"

namespace tarn::e2e {

TerminalSessionRun run_on_terminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                   const TerminalSession& session, std::chrono::milliseconds limit) {
  TerminalSessionRun run;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(session.rows);
  size.ws_col = static_cast<unsigned short>(session.columns);
  size.ws_xpixel = static_cast<unsigned short>(session.width_px);
  size.ws_ypixel = static_cast<unsigned short>(session.height_px);
  RawTerminal terminal;
  if (!open_raw_terminal(size, terminal)) return run;
  const int master = terminal.master;
  const int slave = terminal.slave;
  int err_pipe[2] = {-1, -1};
  if (!session.error_on_terminal && ::pipe2(err_pipe, O_CLOEXEC) != 0) return run;

  const ExecLists lists(argv, env);

  pid_t pid = ::fork();
  if (pid == 0) {
    // A session of its own with the terminal as its controlling terminal.
    if (::login_tty(slave) != 0) ::_exit(126);
    if (err_pipe[1] >= 0) ::dup2(err_pipe[1], 2);
    ::execve(lists.program(), lists.argv(), lists.envp());
    ::_exit(127);
  }
  ::close(slave);
  if (err_pipe[1] >= 0) ::close(err_pipe[1]);
  if (pid < 0) {
    ::close(master);
    return run;
  }

  std::vector<bool> answered(session.answers.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool terminal_open = true;
  bool err_open = err_pipe[0] >= 0;
  while (terminal_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{terminal_open ? master : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    char buffer[4096];
    if (fds[0].revents != 0) {
      // The terminal reads as ended (EIO) once the last writer has gone.
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        run.terminal.append(buffer, static_cast<std::size_t>(n));
      } else {
        terminal_open = false;
      }
      for (std::size_t i = 0; i < session.answers.size(); ++i) {
        if (answered[i] || run.terminal.find(session.answers[i].first) == std::string::npos) continue;
        answered[i] = true;
        const std::string& answer = session.answers[i].second;
        (void)!::write(master, answer.data(), answer.size());
      }
    }
    if (fds[1].revents != 0) {
      ssize_t n = ::read(err_pipe[0], buffer, sizeof buffer);
      if (n > 0) run.err.append(buffer, static_cast<std::size_t>(n)); else err_open = false;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(master);
  if (err_pipe[0] >= 0) ::close(err_pipe[0]);
  return run;
}

}  // namespace tarn::e2e
