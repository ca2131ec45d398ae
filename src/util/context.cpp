#include "util/context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tarn {

struct Context::State {
  std::mutex mutex;
  std::condition_variable changed;
  Error reason;                                     // set once, under `mutex`
  std::optional<Clock::time_point> deadline;        // fixed at creation
  std::vector<std::weak_ptr<State>> children;       // under `mutex`

  // Marks the state done with `why` unless it already is; returns the
  // children to cancel. Requires `mutex`.
  std::vector<std::weak_ptr<State>> finish_locked(const Error& why) {
    if (reason) return {};
    reason = why;
    changed.notify_all();
    return std::move(children);
  }

  // Notices a passed deadline. Requires `mutex`.
  void check_deadline_locked(Clock::time_point now) {
    // Children have a deadline no later than this one and notice it
    // themselves, so there is nothing to pass on.
    if (!reason && deadline && now >= *deadline) finish_locked(deadline_exceeded_error());
  }
};

namespace {

void cancel_state(const std::shared_ptr<Context::State>& state, const Error& reason) {
  std::vector<std::weak_ptr<Context::State>> children;
  {
    std::lock_guard lock(state->mutex);
    children = state->finish_locked(reason);
  }
  for (const auto& weak : children) {
    if (auto child = weak.lock()) cancel_state(child, reason);
  }
}

}  // namespace

Error canceled_error() { return Error::plain("context canceled", ErrorKind::Cancelled); }

Error deadline_exceeded_error() {
  return Error::plain("context deadline exceeded", ErrorKind::DeadlineExceeded);
}

Context Context::background() { return Context(std::make_shared<State>()); }

Context Context::derive(std::optional<Clock::time_point> deadline) const {
  auto child = std::make_shared<State>();
  std::lock_guard lock(state_->mutex);
  child->deadline = state_->deadline;
  if (deadline && (!child->deadline || *deadline < *child->deadline)) child->deadline = deadline;
  if (state_->reason) {
    child->reason = state_->reason;
  } else {
    auto& siblings = state_->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [](const std::weak_ptr<State>& w) { return w.expired(); }),
                   siblings.end());
    siblings.push_back(child);
  }
  return Context(std::move(child));
}

Context Context::with_cancel() const { return derive(std::nullopt); }

Context Context::with_deadline(Clock::time_point deadline) const { return derive(deadline); }

Context Context::with_timeout(Clock::duration timeout) const { return derive(Clock::now() + timeout); }

void Context::cancel(Error reason) const {
  cancel_state(state_, reason ? reason : canceled_error());
}

Error Context::err() const {
  std::lock_guard lock(state_->mutex);
  state_->check_deadline_locked(Clock::now());
  return state_->reason;
}

std::optional<Context::Clock::time_point> Context::deadline() const { return state_->deadline; }

Error Context::wait() const { return wait_until(Clock::time_point::max()); }

Error Context::wait_until(Clock::time_point until) const {
  std::unique_lock lock(state_->mutex);
  for (;;) {
    auto now = Clock::now();
    state_->check_deadline_locked(now);
    if (state_->reason) return state_->reason;
    if (now >= until) return {};
    auto wake = until;
    if (state_->deadline && *state_->deadline < wake) wake = *state_->deadline;
    if (wake == Clock::time_point::max()) {
      state_->changed.wait(lock);
    } else {
      state_->changed.wait_until(lock, wake);
    }
  }
}

}  // namespace tarn
