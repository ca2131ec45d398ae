// Looking operations up by what a user typed, trimmed and dotted. Kept apart
// from the derivation so that the program, which looks operations up but
// never derives them, links none of it.
#include <algorithm>
#include <string>

#include "catalog/catalog.h"
#include "util/utf8.h"

namespace tarn::catalog {
namespace {

// Unicode white space, as users may paste it around a command.
bool is_space(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_space(std::string_view text) {
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t n = utf8::decode(text, c);
    if (n == 0 || !is_space(c)) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    // Step back to the start of the last sequence.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t c = 0;
    std::size_t n = utf8::decode(text.substr(start), c);
    if (n == 0 || start + n != text.size() || !is_space(c)) break;
    text.remove_suffix(n);
  }
  return text;
}

}  // namespace

std::string lookup_key(std::string_view text) {
  std::string wanted(trim_space(text));
  for (char& c : wanted) {
    if (c == ' ') c = '.';
  }
  return wanted;
}

const Operation* find_in(const std::vector<Operation>& operations, std::string_view text) {
  const std::string wanted = lookup_key(text);
  for (const Operation& op : operations) {
    if (op.id == wanted) return &op;
    if (std::find(op.aliases.begin(), op.aliases.end(), wanted) != op.aliases.end()) return &op;
  }
  return nullptr;
}

}  // namespace tarn::catalog
