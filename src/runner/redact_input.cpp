#include "runner/redact_input.h"

#include <string>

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

json::Array redact_list(const json::Array& list) {
  json::Array out;
  out.reserve(list.size());
  for (const json::Value& element : list) {
    if (element.is_object()) {
      out.emplace_back(redact_input(element.as_object()));
    } else if (element.is_array()) {
      out.emplace_back(redact_list(element.as_array()));
    } else {
      out.push_back(element);
    }
  }
  return out;
}

}  // namespace

json::Object redact_input(const json::Object& body) {
  json::Object out = body.is_record() ? json::Object::record() : json::Object();
  for (const json::Member& member : body) {
    const json::Value& value = member.value;
    if (secret_looking(member.key())) {
      out.set(member.key(), "[redacted]");
    } else if (value.is_object()) {
      out.set(member.key(), redact_input(value.as_object()));
    } else if (value.is_array()) {
      out.set(member.key(), redact_list(value.as_array()));
    } else {
      out.set(member.key(), value);
    }
  }
  return out;
}

}  // namespace tarn::runner
