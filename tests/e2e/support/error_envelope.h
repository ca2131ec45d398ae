// Reading the error envelope that tarn writes as the last line of standard
// error (header only).
#pragma once

#include <string>

#include "json/parse.h"
#include "support/child_process.h"
#include "support/tarn_env.h"

namespace tarn::e2e {

// The envelope's "error" object, or null when the last line is no envelope.
inline json::Value error_of(const ProcessResult& r) {
  std::string text = r.err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t nl = text.rfind('\n');
  auto v = json::parse(text.substr(nl == std::string::npos ? 0 : nl + 1));
  if (!v || !v->is_object() || v->find("error") == nullptr) return nullptr;
  return *v->find("error");
}

// The envelope's message, or the whole standard error when there is none.
inline std::string error_message(const ProcessResult& r) {
  json::Value e = error_of(r);
  return e.is_object() ? std::string(e.find("message")->as_string()) : r.err;
}

}  // namespace tarn::e2e
