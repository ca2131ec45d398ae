/*
 * Runs a watchdog as a thread that waits on a condition variable until a steady-clock deadline and
 * calls _exit(124) if nobody has stopped it by then. stop() sets the flag under the mutex, wakes
 * the thread, joins it and drops the shared Timer. The destructor and move assignment both go
 * through stop(), so no timer thread outlives the object that owns it. The time-limit parsing
 * matches the diagnostics watchdog: only `diagnostics get` lines get a limit.
 */
#include "commands/diagnostics_watchdog.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/diagnostics_options.h"
#include "config/host.h"
#include "util/writer.h"

namespace tarn::commands {

namespace {

class DiscardWriter final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    (void)bytes;
    return {};
  }
};

constexpr Duration kDefaultLimit = std::chrono::seconds(30);
constexpr Duration kGrace = std::chrono::seconds(1);

}  // namespace

// Kept on the heap so that the pointer the thread holds stays valid when the watchdog object is
// moved.
struct DiagnosticWatchdog::Timer {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;
  std::thread thread;
};

DiagnosticWatchdog::DiagnosticWatchdog() = default;

DiagnosticWatchdog::DiagnosticWatchdog(Duration after) : timer_(std::make_unique<Timer>()) {
  // A steady clock, so changes to the wall clock neither shorten nor lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + after;
  Timer* timer = timer_.get();
  // The timer thread takes no signals: the interrupt must reach the thread
  // that waits for it, and the thread inherits the mask it starts with.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // Blocks every signal just before the thread is created, so the new thread starts with all of
  // them blocked.
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  timer->thread = std::thread([timer, deadline] {
    std::unique_lock<std::mutex> lock(timer->mutex);
    // The predicate is rechecked on every wake, so a spurious wake does not end the wait early.
    // wait_until returns false only when the deadline passes with `stopped` still false, and _exit
    // then ends the process without running destructors or flushing stdio.
    if (!timer->wake.wait_until(lock, deadline, [timer] { return timer->stopped; })) {
      // Nothing more is written: the run's output is whatever it managed.
      ::_exit(kWatchdogExitStatus);
    }
  });
  // Restores the creating thread's own mask once the timer thread exists.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

DiagnosticWatchdog::~DiagnosticWatchdog() { stop(); }

DiagnosticWatchdog::DiagnosticWatchdog(DiagnosticWatchdog&&) noexcept = default;

// Stops and joins this object's own timer first, so its thread is not left waiting on a Timer that
// is about to be freed.
DiagnosticWatchdog& DiagnosticWatchdog::operator=(DiagnosticWatchdog&& other) noexcept {
  if (this != &other) {
    stop();
    timer_ = std::move(other.timer_);
  }
  return *this;
}

// Calling stop() on an object with no timer, whether default-built, moved-from or already stopped,
// returns at once.
void DiagnosticWatchdog::stop() {
  if (!timer_) return;
  {
    std::lock_guard<std::mutex> lock(timer_->mutex);
    // Setting the flag under the mutex means the waiting thread cannot miss it between checking
    // the predicate and going to sleep.
    timer_->stopped = true;
  }
  timer_->wake.notify_one();
  // Joining waits for the thread to leave before the Timer it reads is destroyed.
  if (timer_->thread.joinable()) timer_->thread.join();
  timer_.reset();
}

// The same selection as in the diagnostics watchdog: the diagnostics get timeout when valid,
// otherwise 30 seconds, and nothing for other lines.
std::optional<Duration> diagnostic_time_limit(const std::vector<std::string>& words) {
  // Every other command line leaves here at the cost of one scan.
  if (std::find(words.begin(), words.end(), "diagnostics") == words.end()) return std::nullopt;
  auto extracted = config::extract_host(words);
  if (!extracted) return std::nullopt;
  const std::vector<std::string>& rest = extracted->words;
  if (rest.size() < 2 || rest[0] != "diagnostics" || rest[1] != "get") return std::nullopt;
  DiscardWriter discard;
  auto options = parse_diagnostic_options(std::vector<std::string>(rest.begin() + 2, rest.end()), discard);
  if (options && options->timeout > Duration::zero() && options->timeout <= kMaxDiagnosticTimeout) {
    return options->timeout;
  }
  return kDefaultLimit;
}

DiagnosticWatchdog diagnostic_invocation_watchdog(const std::vector<std::string>& words) {
  auto limit = diagnostic_time_limit(words);
  if (!limit) return DiagnosticWatchdog();
  return DiagnosticWatchdog(*limit + kGrace);
}

}  // namespace tarn::commands
