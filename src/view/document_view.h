// The human view of a command's JSON document: what a person at a terminal
// reads instead of the document. It is drawn from the document alone, so
// the commands stay as they are and a pipe still gets the document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "json/value.h"
#include "view/style.h"

namespace tarn::view {

struct ViewSettings {
  std::size_t width = 80;  // the terminal's columns
  bool colour = false;
};

// The document as text, or nothing when it is neither an object nor a list
// of objects (or is an error envelope): then the bytes are shown as they
// are. Data envelopes and operation results become a heading, the plain
// values, and a table per list (with a sparkline per number series when the
// rows run over dates); the wishlist summary becomes a few sentences.
std::optional<std::string> render_document(const json::Value& document, const ViewSettings& settings);

}  // namespace tarn::view
