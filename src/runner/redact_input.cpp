#include "runner/redact_input.h"

#include <string>
#include <vector>

#include "util/strings.h"

namespace tarn::runner {

namespace {

bool secret_looking(std::string_view key) {
  std::string lower = to_lower_ascii(key);
  for (std::string_view word : {"secret", "token", "password", "api_key"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

json::Object redact_input(const json::Object& body) {
  // A copy, redacted in place with a worklist: input may nest deeper than
  // a recursive walk could go on a small stack.
  json::Value out{body};
  std::vector<json::Value*> work{&out};
  auto visit = [&](json::Value& v) {
    if (v.is_object() || v.is_array()) work.push_back(&v);
  };
  while (!work.empty()) {
    json::Value* v = work.back();
    work.pop_back();
    if (v->is_object()) {
      for (json::Member& member : v->as_object()) {
        if (secret_looking(member.key())) {
          member.value = json::Value("[redacted]");
        } else {
          visit(member.value);
        }
      }
    } else {
      for (json::Value& element : v->as_array()) visit(element);
    }
  }
  return std::move(out.as_object());
}

}  // namespace tarn::runner
