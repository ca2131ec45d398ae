#include "cli/command_output.h"

#include "cli/output.h"

namespace tarn::cli {

CommandOutput CommandOutput::of_document(json::Value document) {
  return {.kind = Kind::Document, .document = std::move(document)};
}

CommandOutput CommandOutput::of_json_text(std::string text) { return {.kind = Kind::JsonText, .text = std::move(text)}; }

CommandOutput CommandOutput::of_text(std::string text, std::string media_type) {
  return {.kind = Kind::Text, .text = std::move(text), .media_type = std::move(media_type)};
}

CommandOutput CommandOutput::of_image(std::string bytes, std::string media_type) {
  return {.kind = Kind::Image, .text = std::move(bytes), .media_type = std::move(media_type)};
}

std::string CommandOutput::whole_text() const {
  if (static_text.empty()) return text;
  std::size_t size = text.size();
  for (std::string_view piece : static_text) size += piece.size();
  std::string whole;
  whole.reserve(size);
  whole += text;
  for (std::string_view piece : static_text) whole += piece;
  return whole;
}

Error write_output(Writer& out, const CommandOutput& output) {
  switch (output.kind) {
    case CommandOutput::Kind::Nothing:
      break;
    case CommandOutput::Kind::Document:
      if (auto e = write_json(out, output.document)) return e;
      break;
    case CommandOutput::Kind::JsonText:
    case CommandOutput::Kind::Text:
    case CommandOutput::Kind::Image:
      if (auto e = out.write(output.text)) return e;
      for (std::string_view piece : output.static_text) {
        if (auto e = out.write(piece)) return e;
      }
      break;
  }
  return output.error;
}

}  // namespace tarn::cli
