#include "json/validator_thread.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "util/huge_pages.h"

namespace tarn::json {

namespace {

// How far ahead of the arrival pages are mapped, and how much is mapped at
// once: a few huge pages.
constexpr std::size_t kMappedAhead = 8 << 20;
constexpr std::size_t kMappedAtOnce = 2 << 20;

}  // namespace

bool ValidatorThread::start(char* text, std::size_t size, std::size_t capacity) {
  text_ = text;
  capacity_ = capacity;
  arrived_ = size;
  done_ = false;
  try {
    thread_ = std::thread([this] { check(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ValidatorThread::arrived(std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    arrived_ = size;
  }
  changed_.notify_one();
}

void ValidatorThread::finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void ValidatorThread::check() {
  std::size_t checked = 0;
  std::size_t mapped = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Mapping ahead comes first: the receiving thread waits on it.
    if (!done_ && mapped < capacity_ && mapped < arrived_ + kMappedAhead) {
      const std::size_t from = std::max(mapped, arrived_);
      const std::size_t until = std::min(capacity_, from + kMappedAtOnce);
      lock.unlock();
      if (until > from) map_for_writing(text_ + from, until - from);
      mapped = until;
      lock.lock();
      continue;
    }
    if (arrived_ == checked) {
      if (done_) return;  // and all of it checked
      changed_.wait(lock);
      continue;
    }
    const std::size_t until = arrived_;
    lock.unlock();
    validator_.feed(std::string_view(text_ + checked, until - checked));
    checked = until;
    lock.lock();
  }
}

}  // namespace tarn::json
