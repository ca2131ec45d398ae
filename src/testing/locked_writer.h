// A writer that keeps what it is given, for a test that reads it while
// other threads (a server's workers) may still write.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "util/writer.h"

namespace tarn::testing {

class LockedWriter final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(bytes);
    return {};
  }
  std::string text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace tarn::testing
