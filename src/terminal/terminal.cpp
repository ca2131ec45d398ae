#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "util/strings.h"

namespace tarn::terminal {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

TerminalSize terminal_size(int fd) {
  TerminalSize size;
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return size;
  size.columns = ws.ws_col;
  size.rows = ws.ws_row;
  size.width_px = ws.ws_xpixel;
  size.height_px = ws.ws_ypixel;
  return size;
}

bool colour_wanted(const Environment& env) {
  if (!env.value("NO_COLOR").empty()) return false;
  const std::string term = std::string(trim(env.value("TERM")));
  return !term.empty() && term != "dumb";
}

std::string ControllingTerminal::ask(std::string_view request, const std::function<bool(std::string_view)>& complete,
                                     std::chrono::milliseconds limit) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return {};
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);

  std::string answer;
  std::size_t written = 0;
  while (written < request.size()) {
    const ssize_t n = ::write(fd, request.data() + written, request.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!complete(answer)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  // Answers that come after the time limit must not reach the shell's input.
  ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  return answer;
}

}  // namespace tarn::terminal
