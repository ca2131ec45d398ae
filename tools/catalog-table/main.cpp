// Derives the operation catalog from the embedded route document and writes
// the C++ source of the compiled catalog: the name table (ids, command words,
// aliases), every operation's record in its compact form, and the index of
// ids and aliases. A route document the catalog cannot be derived from, or a
// record that does not read back as written, fails the build here.
// Run by the build: catalog-table OUTPUT.cpp
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/record_codec.h"
#include "catalog/routes_document.h"
#include "common/cpp_literal.h"
#include "common/generated_file.h"
#include "json/encode.h"

namespace {

using tarn::tools::literal;
using tarn::tools::wrapped_literal;

int fail(const std::string& message) {
  std::fprintf(stderr, "catalog-table: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using tarn::catalog::Operation;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  auto operations = tarn::catalog::build(tarn::catalog::routes_document());
  if (!operations) return fail("cannot derive the catalog from src/catalog/routes.json: " + operations.error().message());

  // Each key goes to the first operation, in catalog order, that has it as
  // its id or among its aliases.
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < operations->size(); ++i) {
    const Operation& op = (*operations)[i];
    index.emplace(op.id, i);
    for (const std::string& alias : op.aliases) index.emplace(alias, i);
  }

  std::string out =
      "// Generated from the route catalog by tools/catalog-table; do not edit.\n"
      "#include \"catalog/names.h\"\n#include \"catalog/records.h\"\n\n"
      "namespace tarn::catalog {\n\nnamespace {\n\n";
  // The records and then the keys as one text, with offsets into it.
  std::string text;
  std::string ends;
  for (const Operation& op : *operations) {
    std::string record = tarn::catalog::encode_record(op);
    std::optional<Operation> back = tarn::catalog::decode_record(record);
    if (!back || tarn::json::compact(back->to_json()) != tarn::json::compact(op.to_json())) {
      return fail("the record of " + op.id + " does not read back as written");
    }
    text += record;
    ends += "    " + std::to_string(text.size()) + ",\n";
  }
  std::map<std::string, std::size_t, std::less<>> key_offsets;
  std::string keys;
  for (const auto& [key, record] : index) {
    if (key.size() > 0xffff || record > 0xffff) return fail("the key " + key + " does not fit the index");
    keys += "    {" + std::to_string(text.size()) + ", " + std::to_string(key.size()) + ", " + std::to_string(record) +
            "},  // " + literal(key) + "\n";
    key_offsets[key] = text.size();
    text += key;
  }

  // The names: ids and aliases are keys already; command words are added.
  auto place = [&](const std::string& piece) {
    std::size_t at = 0;
    if (auto key = key_offsets.find(piece); key != key_offsets.end()) {
      at = key->second;
    } else {
      at = text.size();
      text += piece;
    }
    return "{" + std::to_string(at) + ", " + std::to_string(piece.size()) + "}";
  };
  std::string names;
  std::string aliases;
  std::size_t alias_count = 0;
  for (const Operation& op : *operations) {
    names += "    {" + place(op.id) + ", " + place(op.command) + ", " + std::to_string(alias_count) + ", " +
             std::to_string(op.aliases.size()) + "},\n";
    for (const std::string& alias : op.aliases) aliases += "    " + place(alias) + ",\n";
    alias_count += op.aliases.size();
  }
  if (text.size() > 0xffffffffu) return fail("the records do not fit the table");

  out += "constexpr char kText[] =\n    " + wrapped_literal(text, "    ") + ";\n\n";
  out += "constexpr std::uint32_t kEnds[] = {\n" + ends + "};\n\n";
  out += "constexpr RecordKey kIndex[] = {\n" + keys + "};\n\n";
  out += "constexpr PackedOperationName kNames[] = {\n" + names + "};\n\n";
  // An array may not be empty; a catalog without aliases keeps one unused.
  out += "constexpr PackedText kAliases[] = {\n" + (aliases.empty() ? std::string("    {0, 0},\n") : aliases) + "};\n\n";
  out += "constexpr RecordTable kTable{std::string_view(kText, sizeof kText - 1), kEnds, kIndex};\n"
         "constexpr NameTable kNameTable{std::string_view(kText, sizeof kText - 1), kNames, kAliases};\n\n"
         "}  // namespace\n\n"
         "const NameTable& name_table() { return kNameTable; }\n"
         "const RecordTable& record_table() { return kTable; }\n\n"
         "}  // namespace tarn::catalog\n";
  return tarn::tools::write_generated_file(argv[0], argv[1], out);
}
