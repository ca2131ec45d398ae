#include "mcp/result_text.h"

#include "json/encode.h"
#include "view/number_text.h"

namespace tarn::mcp {

namespace {

// Texts longer than this are not quoted in the outline.
constexpr std::size_t kQuotedText = 60;
// An outline stops naming keys at about this length.
constexpr std::size_t kOutlineBytes = 2048;

// `value` under `key`, one level deep: a list by its length, a short text
// quoted, an object by its keys.
void outline(std::string& out, std::string_view key, const json::Value& value, int depth) {
  out += key;
  if (value.is_array()) {
    out += "[" + std::to_string(value.as_array().size()) + "]";
  } else if (value.is_string() && value.as_string().size() <= kQuotedText) {
    out += " ";
    json::append_string(out, value.as_string(), false);
  } else if (value.is_object() && depth == 0) {
    out += " {";
    bool first = true;
    for (const json::Member& m : value.as_object()) {
      if (out.size() > kOutlineBytes) {
        out += ", …";
        break;
      }
      if (!first) out += ", ";
      first = false;
      outline(out, m.key(), m.value, depth + 1);
    }
    out += "}";
  }
}

}  // namespace

std::string result_text(const json::Value& document) {
  std::string text = json::encode(document);
  if (text.size() <= kFullTextBytes || !document.is_object()) return text;
  std::string summary = "The result is " + view::number_text(static_cast<double>(text.size())) +
                        " bytes of JSON, sent as structured content only (not repeated here): ";
  bool first = true;
  for (const json::Member& m : document.as_object()) {
    if (m.key() == "truncated") continue;
    if (summary.size() > kOutlineBytes) {
      summary += "; …";
      break;
    }
    if (!first) summary += "; ";
    first = false;
    outline(summary, m.key(), m.value, 0);
  }
  summary += ".";
  if (const json::Value* truncated = document.find("truncated")) {
    if (const json::Value* message = truncated->find("message"); message != nullptr && message->is_string()) {
      summary += " ";
      summary += message->as_string();
    }
  }
  return summary;
}

}  // namespace tarn::mcp
