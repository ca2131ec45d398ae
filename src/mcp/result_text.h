// The text content beside a tool's structured result. A host that reads
// only text gets the document itself, compact. A document whose compact
// text passes kFullTextBytes is sent once, as structured content, and its
// text is a short outline instead: how large the document is, its
// top-level keys with the length of each list, and what its `truncated`
// marker says.
#pragma once

#include <cstddef>
#include <string>

#include "json/value.h"

namespace tarn::mcp {

inline constexpr std::size_t kFullTextBytes = 16 * 1024;

std::string result_text(const json::Value& document);

}  // namespace tarn::mcp
