// What a command run for a tool call wrote: a single document is kept as
// its value (never encoded for show and read back), anything else as the
// bytes the command line would have printed.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "json/document_writer.h"
#include "json/value.h"

namespace tarn::mcp {

class CapturedOutput final : public json::DocumentWriter {
 public:
  Error write(std::string_view bytes) override;
  Error write_document(const json::Value& value) override;

  // The document, when the command wrote exactly one and nothing else;
  // taking it leaves nothing behind.
  std::optional<json::Value> take_document() { return std::exchange(document_, std::nullopt); }
  // Everything written, as text (documents encoded as the command line does).
  std::string text() const;

 private:
  // Turns a kept document into bytes once anything else follows it.
  void flatten();

  std::optional<json::Value> document_;
  std::string bytes_;
};

}  // namespace tarn::mcp
