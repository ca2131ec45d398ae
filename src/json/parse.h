// Decoding JSON text into Values. Numbers become doubles; objects become
// plain (key-sorted) objects in which the last of repeated keys wins.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"
#include "util/error.h"

namespace tarn::json {

// Parses one JSON document (surrounding white space allowed). Errors read
// like "unexpected end of JSON input" or "invalid character 'x' looking for
// beginning of value".
Result<Value> parse(std::string_view text);

// Parses a file. Large regular files are mapped and read in one pass
// without holding their whole text in memory.
Result<Value> parse_file(const std::string& path);

// Parses `text` and then empties it. Memory pages behind the reader are
// given back to the system as it goes, so a large answer costs little more
// than its tree. Whatever the result, `text` is empty afterwards.
Result<Value> parse_releasing(std::string& text);

// True when `text` is one valid JSON document.
bool valid(std::string_view text);

}  // namespace tarn::json
