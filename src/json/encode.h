// The one JSON encoder: every document the program writes goes through it.
#pragma once

#include <string>

#include "json/value.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::json {

struct EncodeOptions {
  bool indent = false;        // two blanks per level, one element per line
  bool escape_html = false;   // "<", ">" and "&" as \u003c, \u003e, \u0026
  bool final_newline = false;
};

void encode(std::string& out, const Value& value, EncodeOptions options = {});
std::string encode(const Value& value, EncodeOptions options = {});
// Encodes straight to a writer in chunks, for documents of any size.
Error write_encoded(Writer& writer, const Value& value, EncodeOptions options = {});

// Shortest text that reads back to the same double, without exponent from
// 1e-6 up to (not including) 1e21.
void append_number(std::string& out, double n);
// A quoted JSON text.
void append_string(std::string& out, std::string_view s, bool escape_html);

// Common shapes.
inline std::string indented(const Value& v) { return encode(v, {true, false, true}); }
inline std::string indented_html(const Value& v) { return encode(v, {true, true, true}); }
inline std::string compact_html_line(const Value& v) { return encode(v, {false, true, true}); }
// Compact, HTML-escaped, no final newline: request bodies and documents made in memory.
inline std::string compact(const Value& v) { return encode(v, {false, true, false}); }

}  // namespace tarn::json
