// Where output goes: standard output and error in the program, a string in
// tests.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

class Writer {
 public:
  virtual ~Writer() = default;
  virtual Error write(std::string_view bytes) = 0;
};

class FdWriter final : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  Error write(std::string_view bytes) override;

 private:
  int fd_;
};

class StringWriter final : public Writer {
 public:
  Error write(std::string_view bytes) override {
    text_.append(bytes);
    return {};
  }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace tarn
