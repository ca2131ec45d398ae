#include "util/exit_timer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarn {

struct ExitTimer::Timer {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;
  std::thread thread;
};

ExitTimer::ExitTimer() = default;

ExitTimer::ExitTimer(std::chrono::steady_clock::duration after, int status) : timer_(std::make_unique<Timer>()) {
  const auto deadline = std::chrono::steady_clock::now() + after;
  Timer* timer = timer_.get();
  // The timer thread takes no signals: the interrupt must reach the thread
  // that waits for it, and the thread inherits the mask it starts with.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  timer->thread = std::thread([timer, deadline, status] {
    std::unique_lock<std::mutex> lock(timer->mutex);
    if (!timer->wake.wait_until(lock, deadline, [timer] { return timer->stopped; })) {
      // Nothing more is written: the run's output is whatever it managed.
      ::_exit(status);
    }
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ExitTimer::~ExitTimer() { stop(); }

ExitTimer::ExitTimer(ExitTimer&&) noexcept = default;

ExitTimer& ExitTimer::operator=(ExitTimer&& other) noexcept {
  if (this != &other) {
    stop();
    timer_ = std::move(other.timer_);
  }
  return *this;
}

void ExitTimer::stop() {
  if (!timer_) return;
  {
    std::lock_guard<std::mutex> lock(timer_->mutex);
    timer_->stopped = true;
  }
  timer_->wake.notify_one();
  if (timer_->thread.joinable()) timer_->thread.join();
  timer_.reset();
}

}  // namespace tarn
