// Derives the operation catalog from the embedded route document and writes
// the C++ source of its discovery texts: each operation's summary and full
// record, encoded as `tarn commands` and `tarn schema` write them.
// Run by the build: catalog-texts OUTPUT.cpp
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/routes_document.h"
#include "common/cpp_literal.h"
#include "common/generated_file.h"
#include "json/encode.h"

namespace {

using tarn::tools::wrapped_literal;

// Indented JSON without the final newline, so it can be nested.
std::string unterminated_indented(const tarn::json::Value& v) { return tarn::json::encode(v, {true, false, false}); }

// As the listing writes it, inside its "operations" list: every line after
// the first four blanks deeper. JSON texts hold no raw line breaks.
std::string listed(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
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
  // Every text once, back to back, and the table as places in it.
  std::string text;
  auto place = [&](std::string_view piece) {
    const std::size_t at = text.size();
    text += piece;
    return "{" + std::to_string(at) + ", " + std::to_string(piece.size()) + "}";
  };
  // The summaries first, back to back with the separator the listing puts
  // between them, so the whole list of them is one text too.
  constexpr std::string_view kSeparator = ",\n    ";
  std::vector<std::string> summaries;
  for (const auto& op : *operations) {
    if (!summaries.empty()) text += kSeparator;
    summaries.push_back(place(listed(unterminated_indented(op.summary_json()))));
  }
  const std::string all_summaries = "{0, " + std::to_string(text.size()) + "}";
  std::string rows;
  for (std::size_t i = 0; i < operations->size(); ++i) {
    const auto& op = (*operations)[i];
    rows += "    {" + place(op.id) + ", " + place(op.effect) + ", " + summaries[i] + ", " +
            place(unterminated_indented(op.to_json())) + "},  // " + op.id + "\n";
  }
  if (text.size() > 0xffffffffu) {
    std::fprintf(stderr, "catalog-texts: the texts do not fit the table\n");
    return 1;
  }
  std::string out =
      "// Generated from the route catalog by tools/catalog-texts; do not edit.\n"
      "#include \"commands/shared/operation_texts.h\"\n\nnamespace tarn::commands {\n\nnamespace {\n\n"
      "constexpr char kText[] =\n    " + wrapped_literal(text, "    ") + ";\n\n"
      "constexpr PackedOperationTexts kOperations[] = {\n" + rows + "};\n\n"
      "constexpr OperationTextTable kTable{std::string_view(kText, sizeof kText - 1), kOperations, " + all_summaries + "};\n\n"
      "}  // namespace\n\nconst OperationTextTable& operation_text_table() { return kTable; }\n\n"
      "}  // namespace tarn::commands\n";
  return tarn::tools::write_generated_file(argv[0], argv[1], out);
}
