// C++ source text for the generators that write tables into the program.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarn::tools {

// A C++ string literal of any bytes: printable ASCII as itself, the rest as
// three-digit octal escapes (which, unlike hex escapes, end by themselves).
inline std::string literal(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '?') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A long literal as adjacent pieces, one per line.
inline std::string wrapped_literal(std::string_view s, std::string_view indent) {
  constexpr std::size_t kPiece = 96;
  if (s.empty()) return "\"\"";
  std::string out;
  for (std::size_t at = 0; at < s.size(); at += kPiece) {
    if (at != 0) out += "\n" + std::string(indent);
    out += literal(s.substr(at, kPiece));
  }
  return out;
}

}  // namespace tarn::tools
