#include "mcp/captured_output.h"

#include "json/encode.h"

namespace tarn::mcp {

void CapturedOutput::flatten() {
  if (!document_) return;
  bytes_ += json::indented(*document_);
  document_.reset();
}

Error CapturedOutput::write(std::string_view bytes) {
  flatten();
  bytes_.append(bytes);
  return {};
}

Error CapturedOutput::write_document(const json::Value& value) {
  if (document_ || !bytes_.empty()) {
    flatten();
    bytes_ += json::indented(value);
    return {};
  }
  document_ = value;
  return {};
}

std::string CapturedOutput::text() const { return document_ ? json::indented(*document_) : bytes_; }

}  // namespace tarn::mcp
