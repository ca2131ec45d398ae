// A one-line status on the terminal for work that takes a while. It is
// drawn on standard error only when that is a terminal, and erased when the
// work ends, so that nothing of it reaches a pipe, a file or an agent.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/writer.h"

namespace tarn {

class Progress {
 public:
  virtual ~Progress() = default;
  // Replaces the status line. Redraws closer together than the display
  // can use are dropped.
  virtual void show(std::string_view line) = 0;
  // Erases the status line, if one is drawn.
  virtual void clear() = 0;
};

// Shows nothing: standard error is not a terminal.
class SilentProgress final : public Progress {
 public:
  void show(std::string_view) override {}
  void clear() override {}
};

// Draws with a carriage return and erase-to-end-of-line.
class TerminalProgress final : public Progress {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kMinRedraw{100};

  // `width` is the terminal's in columns; lines are cut to fit one row.
  TerminalProgress(Writer& out, std::size_t width, Now now = &std::chrono::steady_clock::now);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void show(std::string_view line) override;
  void clear() override;

 private:
  Writer& out_;
  std::size_t width_;
  Now now_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// Terminal progress on `fd` when it is a terminal, else silence.
std::unique_ptr<Progress> progress_on(int fd, Writer& out);

// A progress that is never null.
inline Progress& progress_or_silent(Progress* progress) {
  static SilentProgress silent;  // stateless
  return progress != nullptr ? *progress : silent;
}

// Erases the line when the scope ends, however it ends.
class ProgressScope {
 public:
  explicit ProgressScope(Progress& progress) : progress_(progress) {}
  ~ProgressScope() { progress_.clear(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  Progress& operator*() const { return progress_; }
  Progress* operator->() const { return &progress_; }

 private:
  Progress& progress_;
};

// "950 B", "12.3 kB", "4.1 MB", "1.2 GB" (decimal units, as transfer rates are quoted).
std::string format_byte_count(double bytes);
// "4 s", "2 min 05 s", "1 h 03 min".
std::string format_seconds(double seconds);
// "Uploading 4.1 MB of 30.0 MB, 1.2 MB/s, 21 s left": the total and the
// time left once the total is known, the rate once some time has passed.
std::string transfer_line(std::string_view verb, double done, double total, double elapsed_seconds);

}  // namespace tarn
