// A user's output file written in pieces: created new (never overwriting),
// mode 0600, like create_new_file, for output too large to hold as one text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/try.h"
#include "util/writer.h"

namespace tarn {

class NewFileWriter final : public Writer {
 public:
  // Fails when anything exists at `path`.
  static Result<std::unique_ptr<NewFileWriter>> create(const std::string& path);
  ~NewFileWriter() override;
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  Error write(std::string_view bytes) override;
  // Closes the file. A partly written file stays where it is.
  Error close();

 private:
  NewFileWriter(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;
};

// Creates `path` new and lets `produce` write into it.
template <class Produce>
Error write_new_file(const std::string& path, Produce&& produce) {
  TRY_ASSIGN(auto file, NewFileWriter::create(path));
  Error written = produce(*file);
  Error closed = file->close();
  return written ? written : closed;
}

}  // namespace tarn
