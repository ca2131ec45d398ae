// A timer that ends the process with a given exit status when it runs out,
// unless stopped first: a hard limit for work that might never return.
#pragma once

#include <chrono>
#include <memory>

namespace tarn {

class ExitTimer {
 public:
  ExitTimer();  // no timer
  // Ends the process with `status` `after` from now unless stopped first.
  ExitTimer(std::chrono::steady_clock::duration after, int status);
  ~ExitTimer();
  ExitTimer(ExitTimer&&) noexcept;
  ExitTimer& operator=(ExitTimer&&) noexcept;

  bool armed() const { return timer_ != nullptr; }
  // Cancels the timer; does nothing when there is none.
  void stop();

 private:
  struct Timer;
  std::unique_ptr<Timer> timer_;
};

}  // namespace tarn
