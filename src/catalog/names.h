// The names of every catalog operation, derived when the program is built,
// so that dispatch and the command label can recognise an operation without
// deriving the catalog at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "util/packed_text.h"

namespace tarn::catalog {

struct OperationName {
  std::string_view id;
  std::string_view command;
  PackedTexts aliases;
};

// How the build stores the names: places in one text (util/packed_text.h).
struct PackedOperationName {
  PackedText id;
  PackedText command;
  std::uint32_t first_alias = 0;  // in NameTable::aliases
  std::uint32_t alias_count = 0;
};
struct NameTable {
  std::string_view text;
  std::span<const PackedOperationName> names;
  std::span<const PackedText> aliases;
};
const NameTable& name_table();  // written by the build

// The names of a table, each made when it is read.
class OperationNames {
 public:
  using iterator = RowIterator<OperationNames>;

  OperationNames() = default;
  explicit OperationNames(const NameTable& table) : table_(&table) {}

  std::size_t size() const { return table_->names.size(); }
  OperationName operator[](std::size_t i) const {
    const PackedOperationName& name = table_->names[i];
    return {name.id.in(table_->text), name.command.in(table_->text),
            PackedTexts(table_->text, table_->aliases.subspan(name.first_alias, name.alias_count))};
  }
  iterator begin() const { return {*this, 0}; }
  iterator end() const { return {*this, size()}; }

 private:
  const NameTable* table_ = nullptr;
};

// In catalog order (sorted by id); the same operations that All() derives.
inline OperationNames operation_names() { return OperationNames(name_table()); }

// The id of the operation that Find(text) would return, if any.
std::optional<std::string_view> find_operation_id(std::string_view text);

}  // namespace tarn::catalog
