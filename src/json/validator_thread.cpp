#include "json/validator_thread.h"

#include <string_view>
#include <system_error>

namespace tarn::json {

bool ValidatorThread::start(const char* text, std::size_t size) {
  text_ = text;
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
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return done_ || arrived_ > checked; });
    const std::size_t until = arrived_;
    if (until == checked) return;  // done, and all of it checked
    lock.unlock();
    validator_.feed(std::string_view(text_ + checked, until - checked));
    checked = until;
    lock.lock();
  }
}

}  // namespace tarn::json
