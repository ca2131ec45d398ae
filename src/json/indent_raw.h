// Re-indenting JSON text without decoding it: key order, number spelling
// and string escapes stay exactly as received.
#pragma once

#include <string>
#include <string_view>

namespace tarn::json {

// `text` must be valid JSON. Two blanks per level, empty objects and lists
// kept as {} and [], and a final newline: the layout of the document writer.
std::string indent_raw(std::string_view text);

}  // namespace tarn::json
