#include "cli/command_output.h"

#include "cli/output.h"

namespace tarn::cli {

CommandOutput CommandOutput::of_document(json::Value document) {
  CommandOutput output;
  output.kind = Kind::Document;
  output.document = std::move(document);
  return output;
}

CommandOutput CommandOutput::of_json_text(std::string text) {
  CommandOutput output;
  output.kind = Kind::JsonText;
  output.text = std::move(text);
  return output;
}

CommandOutput CommandOutput::of_text(std::string text, std::string media_type) {
  CommandOutput output;
  output.kind = Kind::Text;
  output.text = std::move(text);
  output.media_type = std::move(media_type);
  return output;
}

CommandOutput CommandOutput::of_image(std::string bytes, std::string media_type) {
  CommandOutput output;
  output.kind = Kind::Image;
  output.text = std::move(bytes);
  output.media_type = std::move(media_type);
  return output;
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
      break;
  }
  return output.error;
}

}  // namespace tarn::cli
