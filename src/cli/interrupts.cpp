#include "cli/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace tarn::cli {

void cancel_on_interrupt(const ContextPtr& ctx) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The watcher lives until the process ends.
  std::thread([ctx, set] {
    while (true) {
      int sig = 0;
      if (sigwait(&set, &sig) == 0 && sig == SIGINT) ctx->cancel();
    }
  }).detach();
}

}  // namespace tarn::cli
