// A multipart/form-data upload produced while it is sent: one part per
// form field, then the file, read from disk in pieces so that a large
// file never sits in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "json/value.h"
#include "util/error.h"

namespace tarn::client {

class MultipartUpload {
 public:
  // Opens `file_path` (its error is returned unchanged). `fields` become
  // text parts: texts as they are, other values in their plain print form.
  // The file part is named `field_name`, with the file's base name and the
  // media type of its extension. An empty `boundary` means a fresh random one.
  static Result<std::shared_ptr<MultipartUpload>> open(const std::string& file_path, const std::string& field_name,
                                                       const json::Object& fields, std::string boundary = {});
  ~MultipartUpload();
  MultipartUpload(const MultipartUpload&) = delete;
  MultipartUpload& operator=(const MultipartUpload&) = delete;

  // "multipart/form-data; boundary=<boundary>".
  std::string content_type() const;
  // The whole body's size, as the file measured when opened.
  std::size_t size() const { return head_.size() + file_size_ + tail_.size(); }

  // The next bytes of the body; 0 at its end. A read error of the file
  // fails the body, and so the request.
  Result<std::size_t> read(char* buffer, std::size_t size);

 private:
  MultipartUpload() = default;

  std::string path_;
  std::string boundary_;
  int fd_ = -1;
  std::string head_;  // the field parts and the file part's headers
  std::string tail_;  // the closing boundary
  std::size_t file_size_ = 0;
  std::size_t head_sent_ = 0;
  std::size_t tail_sent_ = 0;
  bool file_done_ = false;
};

// The Content-Disposition value of a part: form-data with the parameters
// in name order, values quoted only where the header grammar needs it and
// non-ASCII values in the extended (RFC 2231) form.
std::string form_data_disposition(const std::string& name, const std::string* file_name);

}  // namespace tarn::client
