// The current time, behind an interface so that date arithmetic that
// depends on "today" can be tested on fixed days.
#pragma once

#include <chrono>
#include <string>

#include "util/context.h"
#include "util/error.h"

namespace tarn {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Waits `d`, or until `ctx` ends (then its error).
  virtual Error sleep_for(const ContextPtr& ctx, std::chrono::nanoseconds d) const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  Error sleep_for(const ContextPtr& ctx, std::chrono::nanoseconds d) const override {
    return ctx->sleep_for(std::chrono::duration_cast<Context::Clock::duration>(d));
  }
};

// The process's real clock (it holds no state).
const Clock& system_clock();

class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point at) : at_(at) {}
  std::chrono::system_clock::time_point now() const override { return at_; }
  // Time stands still: waits pass at once.
  Error sleep_for(const ContextPtr& ctx, std::chrono::nanoseconds) const override { return ctx->err(); }

 private:
  std::chrono::system_clock::time_point at_;
};

// "2025-03-07T14:05:09Z": UTC, whole seconds.
std::string format_utc_seconds(std::chrono::system_clock::time_point t);

}  // namespace tarn
