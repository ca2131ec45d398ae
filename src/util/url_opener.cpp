#include "util/url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <vector>

extern char** environ;

namespace tarn {

Error DesktopUrlOpener::open(const std::string& url) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);

  // The program blocks SIGINT, SIGTERM and SIGHUP in all its threads; the
  // opener must not inherit that, nor any changed disposition.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Standard output carries the program's own result; keep the opener's
  // chatter off it, and off the terminal's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Nothing else of ours goes with it: not the connection to the service,
  // nor any other descriptor that happens to lack close-on-exec. The
  // opener may outlive this process by far (a browser it starts).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return Error::system("exec:", program, rc);
  return {};
}

}  // namespace tarn
