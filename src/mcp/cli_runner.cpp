#include "mcp/cli_runner.h"

#include "client/command_error.h"
#include "json/encode.h"
#include "json/parse.h"
#include "mcp/result_text.h"
#include "util/base64.h"
#include "util/strings.h"

namespace tarn::mcp {

namespace {

json::Value text_content(std::string_view text) {
  json::Array content;
  content.push_back(json::Object::record({{"type", "text"}, {"text", text}}));
  return content;
}

std::string without_final_newline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Compact text (indentation grows with the square of the nesting), or an
// outline of a large document.
json::Value document_result(const json::Value& document) {
  json::Object result = json::Object::record({{"content", text_content(result_text(document))}});
  // Structured content must be an object, and every tool declares an output
  // schema, so a list or a scalar (a service answer can be either) is given
  // as the object's "value"; the text stays the document itself.
  if (document.is_object()) {
    result.set("structuredContent", document);
  } else {
    result.set("structuredContent", json::Object{{"value", document}});
  }
  result.set("isError", false);
  return result;
}

}  // namespace

std::string CliOutcome::text() const { return document ? json::indented(*document) : out; }

CliOutcome failed_outcome(const CommandError& error) {
  CliOutcome outcome;
  outcome.ok = false;
  outcome.envelope = without_final_newline(error_envelope(error));
  return outcome;
}

// A failure as an agent reads it: the error's fields as structured content
// (always code, message, retryable and http_status, null when no service
// answer was involved; request_id and details where known), and one line
// of text.
json::Value failure_result(std::string_view envelope) {
  json::Object error;
  if (auto parsed = json::parse(envelope); parsed && parsed->find("error") != nullptr &&
                                           parsed->find("error")->is_object()) {
    error = parsed->find("error")->as_object();
  }
  const json::Value* code = error.find("code");
  const json::Value* message = error.find("message");
  const json::Value* retryable = error.find("retryable");
  const json::Value* http_status = error.find("http_status");
  json::Object structured = json::Object::record({
      {"code", code != nullptr ? *code : json::Value("command_failed")},
      {"message", message != nullptr ? *message : json::Value(envelope)},
      {"retryable", retryable != nullptr ? *retryable : json::Value(false)},
      {"http_status", http_status != nullptr ? *http_status : json::Value()},
  });
  for (std::string_view extra : {"request_id", "details"}) {
    if (const json::Value* v = error.find(extra)) structured.set(extra, *v);
  }
  std::string line = std::string(structured.find("code")->string_or()) + ": " +
                     std::string(structured.find("message")->string_or());
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  json::Object result = json::Object::record({{"content", text_content(line)}});
  result.set("structuredContent", std::move(structured));
  result.set("isError", true);
  return result;
}

json::Value tool_result(const CliOutcome& outcome) {
  if (!outcome.ok) return failure_result(outcome.envelope);
  if (outcome.document) return document_result(*outcome.document);
  std::string text = without_final_newline(outcome.out);
  if (auto parsed = json::parse(text)) return document_result(*parsed);
  json::Object result = json::Object::record({{"content", text_content(text)}});
  result.set("isError", false);
  return result;
}

json::Value output_result(const cli::CommandOutput& output) {
  switch (output.kind) {
    case cli::CommandOutput::Kind::Document:
      return document_result(output.document);
    case cli::CommandOutput::Kind::JsonText:
      if (auto parsed = json::parse(output.whole_text())) return document_result(*parsed);
      break;
    case cli::CommandOutput::Kind::Text: {
      std::string text = without_final_newline(output.whole_text());
      json::Object result = json::Object::record({{"content", text_content(text)}});
      result.set("structuredContent", json::Object::record({{"media_type", output.media_type}, {"text", text}}));
      result.set("isError", false);
      return result;
    }
    case cli::CommandOutput::Kind::Image: {
      json::Array content;
      content.push_back(json::Object::record(
          {{"type", "image"}, {"data", encode_base64(output.text)}, {"mimeType", output.media_type}}));
      return json::Object::record({{"content", std::move(content)}, {"isError", false}});
    }
    case cli::CommandOutput::Kind::Nothing:
      break;
  }
  json::Object result = json::Object::record({{"content", text_content(without_final_newline(output.whole_text()))}});
  result.set("isError", false);
  return result;
}

json::Value error_result(const CommandError& error) { return tool_result(failed_outcome(error)); }

CommandError invalid_arguments(std::string message) {
  return CommandError("invalid_input", std::move(message));
}

}  // namespace tarn::mcp
