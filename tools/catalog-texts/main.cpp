// Derives the operation catalog from the embedded route document and writes
// the C++ source of its discovery texts: each operation's summary and full
// record, encoded as `tarn commands` and `tarn schema` write them.
// Run by the build: catalog-texts OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "catalog/catalog.h"
#include "catalog/routes_document.h"
#include "json/encode.h"

namespace {

std::string literal(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Indented JSON without the final newline, so it can be nested.
std::string unterminated_indented(const tarn::json::Value& v) { return tarn::json::encode(v, {true, false, false}); }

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
      "// Generated from the route catalog by tools/catalog-texts; do not edit.\n"
      "#include \"commands/operation_texts.h\"\n\nnamespace tarn::commands {\n\nnamespace {\n\n"
      "constexpr OperationTexts kTexts[] = {\n";
  for (const auto& op : *operations) {
    out += "    {" + literal(op.id) + ",\n     " + literal(op.effect) + ",\n     " + literal(unterminated_indented(op.summary_json())) +
           ",\n     " + literal(unterminated_indented(op.to_json())) + "},\n";
  }
  out += "};\n\n}  // namespace\n\nstd::span<const OperationTexts> operation_texts() { return kTexts; }\n\n"
         "}  // namespace tarn::commands\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out;
  return file.good() ? 0 : 1;
}
