// The current time, behind an interface so that date arithmetic that
// depends on "today" can be tested on fixed days.
#pragma once

#include <chrono>
#include <string>

namespace tarn {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point at) : at_(at) {}
  std::chrono::system_clock::time_point now() const override { return at_; }

 private:
  std::chrono::system_clock::time_point at_;
};

// "2025-03-07T14:05:09Z": UTC, whole seconds.
std::string format_utc_seconds(std::chrono::system_clock::time_point t);

}  // namespace tarn
