#include "cli/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace tarn::cli {

namespace {

bool ignored(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Ends the process by `sig` as if it had never been blocked: the default
// action, so that the parent sees the death by that signal.
[[noreturn]] void end_by_signal(int sig) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

}  // namespace

void cancel_on_interrupt(const ContextPtr& ctx) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  for (int sig : {SIGTERM, SIGHUP}) {
    if (!ignored(sig)) sigaddset(&set, sig);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The watcher starts when the run first looks for cancellation; commands
  // that never do (version, help) start no thread. A signal before then
  // stays pending and reaches the watcher as soon as it starts. The
  // watcher lives until the process ends.
  std::weak_ptr<Context> watched = ctx;
  ctx->start_on_first_check([watched, set] {
    ContextPtr target = watched.lock();
    if (!target) return;
    std::thread([target, set] {
      while (true) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGINT) {
          target->cancel();
        } else {
          target->request_termination([sig] { end_by_signal(sig); });
        }
      }
    }).detach();
  });
}

}  // namespace tarn::cli
