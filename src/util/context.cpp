/*
 * Each context holds a shared pointer to its parent, so err() and deadline() walk up the chain
 * rather than cancellation being pushed down to children. The root of a tree keeps a mutex-guarded
 * count of live termination shields, which request_termination reads to choose between cancelling
 * and ending at once. A start function set with start_on_first_check runs once, at the first err()
 * on it or below it.
 */
#include "util/context.h"

#include <algorithm>
#include <thread>

#include "util/try.h"

namespace tarn {

// The constructor is private, so make_shared cannot reach it.
ContextPtr Context::background() { return ContextPtr(new Context()); }

ContextPtr Context::with_cancel(const ContextPtr& parent) {
  ContextPtr c(new Context());
  c->parent_ = parent;
  return c;
}

ContextPtr Context::with_deadline(const ContextPtr& parent, Clock::time_point deadline) {
  ContextPtr c = with_cancel(parent);
  c->deadline_ = deadline;
  return c;
}

ContextPtr Context::with_timeout(const ContextPtr& parent, Clock::duration timeout) {
  // The deadline is fixed when the child is made, from the steady clock.
  return with_deadline(parent, Clock::now() + timeout);
}

void Context::cancel() { cancelled_.store(true, std::memory_order_release); }

Error Context::cancelled_error() { return Error::plain("context canceled", ErrorKind::Cancelled); }

Error Context::deadline_error() { return Error::plain("context deadline exceeded", ErrorKind::DeadlineExceeded); }

void Context::start_on_first_check(std::function<void()> start) {
  start_ = std::move(start);
  start_pending_.store(true, std::memory_order_release);
}

void Context::start_watching() const {
  std::call_once(started_, [this] {
    start_();
    // Clearing the flag after start_ returns lets later err() calls skip call_once; concurrent
    // callers wait inside call_once until start_ finishes.
    start_pending_.store(false, std::memory_order_release);
  });
}

Context::TerminationShield Context::shield_from_termination(const ContextPtr& ctx) {
  ContextPtr root = ctx;
  while (root->parent_) root = root->parent_;
  std::lock_guard<std::mutex> lock(root->shields_mutex_);
  ++root->shields_;
  return TerminationShield(std::move(root));
}

Context::TerminationShield::~TerminationShield() {
  if (!root_) return;
  std::lock_guard<std::mutex> lock(root_->shields_mutex_);
  --root_->shields_;
}

void Context::request_termination(const std::function<void()>& end_now) {
  Context* root = this;
  while (root->parent_) root = root->parent_.get();
  std::lock_guard<std::mutex> lock(root->shields_mutex_);
  // The mutex stays held through end_now, so shield_from_termination blocks until it returns.
  if (root->shields_ > 0) {
    root->cancel();
    return;
  }
  end_now();
}

Error Context::err() const {
  // The nearest ended ancestor decides, as a cancelled parent ends its children.
  for (const Context* c = this; c != nullptr; c = c->parent_.get()) {
    if (c->start_pending_.load(std::memory_order_acquire)) c->start_watching();
    if (c->cancelled_.load(std::memory_order_acquire)) return cancelled_error();
    // Deadlines use the steady clock, so changes to the wall clock do not move them.
    if (c->deadline_ && Clock::now() >= *c->deadline_) return deadline_error();
  }
  return {};
}

std::optional<Context::Clock::time_point> Context::deadline() const {
  std::optional<Clock::time_point> earliest;
  for (const Context* c = this; c != nullptr; c = c->parent_.get()) {
    if (c->deadline_ && (!earliest || *c->deadline_ < *earliest)) earliest = c->deadline_;
  }
  return earliest;
}

Error Context::sleep_for(Clock::duration d) const {
  // Short slices keep an interrupt responsive without any shared wake-up machinery.
  const auto end = Clock::now() + d;
  while (true) {
    TRY(err());
    auto now = Clock::now();
    if (now >= end) return {};
    // err() is checked before every slice, so even a zero d reports an ended context; an empty
    // result comes only once end passes with the context live.
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
}

}  // namespace tarn
