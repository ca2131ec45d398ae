// What a built-in command produces, as a value: its JSON document, a JSON
// text that must keep its own key order and number spellings (a service
// answer inside an envelope), plain text, or an image. Only the front ends
// write it: the command line to standard output, the agent server into a
// tool result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::cli {

struct CommandOutput {
  enum class Kind { Nothing, Document, JsonText, Text, Image };

  Kind kind = Kind::Nothing;
  json::Value document;  // Document
  std::string text;      // JsonText (indented, with its newline), Text, or the image's bytes
  // JsonText and Text: the program's own read-only bytes that follow
  // `text`, written from where they lie rather than copied (most of a long
  // listing is built into the program).
  std::vector<std::string_view> static_text;
  std::string media_type;  // of Text and Image: "text/markdown", "image/png", ...
  // A failure that follows the output: a job that ended badly still shows
  // its document, then the run fails.
  Error error;

  static CommandOutput of_document(json::Value document);
  static CommandOutput of_json_text(std::string text);
  static CommandOutput of_text(std::string text, std::string media_type = "text/plain");
  static CommandOutput of_image(std::string bytes, std::string media_type);

  // `text` and `static_text` as one string, for a front end that keeps the
  // output rather than writing it.
  std::string whole_text() const;
};

using CommandResult = Result<CommandOutput>;

// The command line's writing: a document indented, the rest as it is;
// then the output's own error, if any.
Error write_output(Writer& out, const CommandOutput& output);

}  // namespace tarn::cli
