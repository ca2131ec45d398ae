#include "cli/command_error.h"

namespace tarn {

json::Value CommandError::to_json() const {
  json::Object record = json::Object::record();
  record.set("code", code);
  record.set("message", message);
  if (http_status != 0) record.set("http_status", http_status);
  if (!request_id.empty()) record.set("request_id", request_id);
  record.set("retryable", retryable);
  if (details) record.set("details", *details);
  return record;
}

}  // namespace tarn
