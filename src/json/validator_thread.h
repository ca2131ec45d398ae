// Checks a text on a second thread while it arrives: the receiving thread
// appends to a buffer that does not move and says how much is there, and
// the validator reads behind it, so a large answer's check is done by the
// time its last byte is in instead of taking turns with receiving. Ahead
// of the arrival it maps the buffer's next pages, so that the receiving
// thread does not stop to fault them in.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "json/text_validator.h"

namespace tarn::json {

class ValidatorThread {
 public:
  explicit ValidatorThread(TextValidator& validator) : validator_(validator) {}
  ValidatorThread(const ValidatorThread&) = delete;
  ValidatorThread& operator=(const ValidatorThread&) = delete;
  ~ValidatorThread() { finish(); }

  // Starts checking the text at `text`, whose first `size` bytes are in,
  // in a buffer of `capacity` bytes; false when no thread could be started
  // (nothing is checked then). The buffer must not move until finish().
  bool start(char* text, std::size_t size, std::size_t capacity);
  bool running() const { return thread_.joinable(); }
  // The first `size` bytes of the text are in.
  void arrived(std::size_t size);
  // Waits until every byte that arrived has been fed to the validator.
  void finish();

 private:
  void check();

  TextValidator& validator_;
  char* text_ = nullptr;
  std::size_t capacity_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t arrived_ = 0;
  bool done_ = false;  // nothing more will arrive
  std::thread thread_;
};

}  // namespace tarn::json
