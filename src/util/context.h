// Cancellation contexts: a run's "stop now" signal, with an optional deadline.
//
// A Context is a cheap handle to shared state. A derived context is done when
// its parent is done, when it is cancelled itself, or when its deadline
// passes; cancelling it never touches the parent. Once done, a context stays
// done and keeps the first reason: "context canceled" (ErrorKind::Cancelled),
// "context deadline exceeded" (ErrorKind::DeadlineExceeded) or the error given
// to cancel().
//
// All members are safe to call from any thread. cancel() takes a lock, so a
// signal handler must not call it directly (hand the signal to a thread).
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "util/error.h"

namespace tarn {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that is never done unless cancelled.
  static Context background();

  Context with_cancel() const;
  // The earlier of `deadline` and the parent's deadline applies.
  Context with_deadline(Clock::time_point deadline) const;
  Context with_timeout(Clock::duration timeout) const;

  // Makes this context and every context derived from it done. The first
  // reason wins; an empty `reason` means "context canceled".
  void cancel(Error reason = {}) const;

  // Empty while the context is live, else why it is done.
  Error err() const;
  bool done() const { return static_cast<bool>(err()); }
  std::optional<Clock::time_point> deadline() const;

  // Blocks until the context is done and returns the reason.
  Error wait() const;
  // Blocks until the context is done or `until` passes; returns the reason,
  // or an empty error on time-out.
  Error wait_until(Clock::time_point until) const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  Context derive(std::optional<Clock::time_point> deadline) const;
  std::shared_ptr<State> state_;
};

// The reasons a context reports.
Error canceled_error();
Error deadline_exceeded_error();

}  // namespace tarn
