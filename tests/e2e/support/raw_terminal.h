// A pseudo-terminal pair in raw mode, so a test reads the bytes exactly as
// the program wrote them: no newline translation, no echo of its answers.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tarn::e2e {

struct RawTerminal {
  int master = -1;
  int slave = -1;
};

// Both ends are close-on-exec; the child makes the slave its own with dup2
// or login_tty. Returns false when no terminal could be opened.
inline bool open_raw_terminal(winsize size, RawTerminal& terminal) {
  if (::openpty(&terminal.master, &terminal.slave, nullptr, nullptr, &size) != 0) return false;
  ::fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
  termios mode{};
  if (::tcgetattr(terminal.slave, &mode) == 0) {
    ::cfmakeraw(&mode);
    ::tcsetattr(terminal.slave, TCSANOW, &mode);
  }
  return true;
}

}  // namespace tarn::e2e
