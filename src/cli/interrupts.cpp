#include "cli/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <memory>
#include <thread>

namespace tarn::cli {

void cancel_on_interrupt(const ContextPtr& ctx) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The watcher starts when the run first looks for cancellation; commands
  // that never do (version, help) start no thread. An interrupt before
  // then stays pending and reaches the watcher as soon as it starts. The
  // watcher lives until the process ends.
  std::weak_ptr<Context> watched = ctx;
  ctx->start_on_first_check([watched, set] {
    ContextPtr target = watched.lock();
    if (!target) return;
    std::thread([target, set] {
      while (true) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0 && sig == SIGINT) target->cancel();
      }
    }).detach();
  });
}

}  // namespace tarn::cli
