// Cancellation and deadlines for one run, in the manner of a request
// context: a tree of contexts where cancelling a parent cancels every child.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "util/error.h"

namespace tarn {

class Context;
using ContextPtr = std::shared_ptr<Context>;

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that is never cancelled on its own.
  static ContextPtr background();
  // A child cancelled with its parent, or by cancel() on the returned context.
  static ContextPtr with_cancel(const ContextPtr& parent);
  // A child that also ends when `deadline` passes ("context deadline exceeded").
  static ContextPtr with_deadline(const ContextPtr& parent, Clock::time_point deadline);
  static ContextPtr with_timeout(const ContextPtr& parent, Clock::duration timeout);

  // Cancels this context (and so its children) with "context canceled".
  // Safe from any thread; the first cancellation wins.
  void cancel();

  // Empty while the context is live; afterwards the reason it ended
  // (ErrorKind::Cancelled or ErrorKind::DeadlineExceeded).
  Error err() const;
  bool done() const { return static_cast<bool>(err()); }

  // The earliest deadline of this context and its ancestors, if any.
  std::optional<Clock::time_point> deadline() const;

  // Sleeps up to `d`, returning early when the context ends. Returns err().
  Error sleep_for(Clock::duration d) const;

  // Errors of an ended context.
  static Error cancelled_error();
  static Error deadline_error();

  // Runs `start` once, at the first err() of this context or of a child:
  // what cancels a run (an interrupt watcher) is started only by runs that
  // look for cancellation. Set before the context is shared.
  void start_on_first_check(std::function<void()> start);

  // Work that a request to end the process must not cut short, such as a
  // token exchange that spends a single-use refresh token and whose answer
  // must be saved. While a shield is alive anywhere in a tree, a request
  // to end the process cancels the tree instead, as an interrupt does, so
  // that the work finishes and the run ends the usual way.
  class TerminationShield {
   public:
    TerminationShield(TerminationShield&& other) noexcept : root_(std::move(other.root_)) {}
    TerminationShield& operator=(TerminationShield&&) = delete;
    ~TerminationShield();

   private:
    friend class Context;
    explicit TerminationShield(ContextPtr root) : root_(std::move(root)) {}
    ContextPtr root_;
  };
  static TerminationShield shield_from_termination(const ContextPtr& ctx);

  // For whoever receives a request to end the process: cancels the tree of
  // this context when a shield is alive in it; otherwise runs `end_now`,
  // and no shield can be raised until it returns.
  void request_termination(const std::function<void()>& end_now);

 private:
  Context() = default;
  void start_watching() const;
  ContextPtr parent_;
  std::optional<Clock::time_point> deadline_;
  std::atomic<bool> cancelled_{false};
  mutable std::atomic<bool> start_pending_{false};
  mutable std::once_flag started_;
  std::function<void()> start_;
  // Kept on the root of a tree.
  std::mutex shields_mutex_;
  int shields_ = 0;
};

}  // namespace tarn
