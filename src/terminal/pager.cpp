/*
 * Shows text through a pager when it has at least as many lines as the screen. PAGER picks the
 * command: less -FRX when PAGER is unset, none when it is cat or empty. The command runs under
 * /bin/sh and reads the text from a pipe on its standard input. Short text, no pager, or a pipe or
 * spawn that fails sends the text to `out` instead.
 */
#include "terminal/pager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/strings.h"

extern char** environ;

namespace tarn::terminal {

std::string pager_command(const Environment& env) {
  const std::optional<std::string> pager = env.get("PAGER");
  if (!pager) return "less -FRX";
  const std::string chosen(trim(*pager));
  return chosen == "cat" ? std::string() : chosen;
}

Error show_paged(std::string_view text, int screen_rows, const Environment& env, Writer& out) {
  // Lines are counted by newlines, so a last line without one is not counted.
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  const std::string command = pager_command(env);
  if (command.empty() || screen_rows <= 0 || lines < screen_rows) return out.write(text);

  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the pager except the read end that dup2 places on its
  // standard input.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return out.write(text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  // less reads LESS for its options; the defaults above are given on its command line.
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (spawned != 0) {
    ::close(pipe_fds[1]);
    return out.write(text);
  }
  // A pager that quits early closes the pipe: that is no failure of ours.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(pipe_fds[1], text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A write error or zero bytes stops the writing; what was not written is dropped without an
    // error.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(pipe_fds[1]);
  int status = 0;
  // The wait keeps the function from returning while the pager still holds the terminal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  // The pager's exit status is not examined; success is returned whenever the pager was started.
  return {};
}

}  // namespace tarn::terminal
