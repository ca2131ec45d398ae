// A downloaded body written to a new file as it arrives and digested on
// the way, so that a large file never sits in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

struct evp_md_ctx_st;

namespace tarn::client {

class OutputFile {
 public:
  // Creates `path` for writing, failing when anything exists there; mode 0600.
  static Result<std::unique_ptr<OutputFile>> create(const std::string& path);
  ~OutputFile();  // removes the file unless finish() succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  Error write(std::string_view bytes);
  // Closes the file and gives its SHA-256 as 64 lower-case hex digits. On
  // failure the file is removed.
  Result<std::string> finish();
  // Closes and removes the file.
  void discard();

 private:
  OutputFile(std::string path, int fd, evp_md_ctx_st* digest) : path_(std::move(path)), fd_(fd), digest_(digest) {}
  std::string path_;
  int fd_ = -1;
  evp_md_ctx_st* digest_ = nullptr;
  bool kept_ = false;
};

// Copies everything `source` produces (0 ends it) into a new file at
// `path` and gives the file's SHA-256; a failed copy leaves no file.
Result<std::string> stream_output(const std::string& path,
                                  const std::function<Result<std::size_t>(char*, std::size_t)>& source);

}  // namespace tarn::client
