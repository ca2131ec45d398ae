// Derives the operation catalog from the embedded route document and writes
// the C++ source of its name table (ids, command words, aliases).
// Run by the build: catalog-names OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "catalog/catalog.h"
#include "catalog/routes_document.h"

namespace {

std::string literal(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  auto operations = tarn::catalog::build(tarn::catalog::routes_document());
  if (!operations) {
    std::fprintf(stderr, "%s\n", operations.error().message().c_str());
    return 1;
  }
  std::string out =
      "// Generated from the route catalog by tools/catalog-names; do not edit.\n"
      "#include \"catalog/names.h\"\n\nnamespace tarn::catalog {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < operations->size(); ++i) {
    const auto& op = (*operations)[i];
    if (op.aliases.empty()) continue;
    out += "constexpr std::string_view kAliases" + std::to_string(i) + "[] = {";
    for (std::size_t j = 0; j < op.aliases.size(); ++j) out += (j ? ", " : "") + literal(op.aliases[j]);
    out += "};\n";
  }
  out += "\nconstexpr OperationName kNames[] = {\n";
  for (std::size_t i = 0; i < operations->size(); ++i) {
    const auto& op = (*operations)[i];
    out += "    {" + literal(op.id) + ", " + literal(op.command) + ", ";
    out += op.aliases.empty() ? std::string("{}") : "kAliases" + std::to_string(i);
    out += "},\n";
  }
  out += "};\n\n}  // namespace\n\nstd::span<const OperationName> operation_names() { return kNames; }\n\n"
         "}  // namespace tarn::catalog\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out;
  return file.good() ? 0 : 1;
}
