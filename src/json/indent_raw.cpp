/*
 * Lays JSON text out again in one pass over its characters. White space outside strings is
 * dropped. A line break and two spaces per level follow each opening and each comma and come
 * before each close. Strings are copied whole, so the characters inside them never change the
 * structure.
 */
#include "json/indent_raw.h"

namespace tarn::json {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void newline(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

std::string indent_raw(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_space(c)) continue;
    switch (c) {
      case '"': {
        // start keeps the opening quote. The scan steps over each backslash together with the
        // character after it, so an escaped quote does not end the string. The copy includes the
        // closing quote.
        std::size_t start = i++;
        while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
        out.append(text.substr(start, i - start + 1));
        break;
      }
      case '{':
      case '[': {
        out += c;
        std::size_t next = i + 1;
        while (next < text.size() && is_space(text[next])) ++next;
        // An empty container, even with white space inside as in "[ ]", is written as "[]" and the
        // depth does not change.
        if (next < text.size() && (text[next] == '}' || text[next] == ']')) {
          out += text[next];
          i = next;
        } else {
          newline(out, ++depth);
        }
        break;
      }
      case '}':
      case ']':
        newline(out, --depth);
        out += c;
        break;
      case ',':
        out += c;
        newline(out, depth);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  out += '\n';
  return out;
}

}  // namespace tarn::json
