// Each catalog operation as the discovery commands write it, encoded when the
// program is built: listing or describing operations then costs no catalog
// derivation at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "util/packed_text.h"

namespace tarn::commands {

struct OperationTexts {
  std::string_view id;
  std::string_view effect;
  std::string_view summary;  // the listing's summary object, indented as nested in its list, no final newline
  std::string_view record;   // the full operation record, indented, no final newline
};

// How the build stores them (places in one text; see util/packed_text.h).
struct PackedOperationTexts {
  PackedText id;
  PackedText effect;
  PackedText summary;
  PackedText record;
};
struct OperationTextTable {
  std::string_view text;
  std::span<const PackedOperationTexts> operations;
};
const OperationTextTable& operation_text_table();  // written by the build

// The texts of every operation, each made when it is read.
class OperationTextList {
 public:
  using iterator = RowIterator<OperationTextList>;

  std::size_t size() const { return operation_text_table().operations.size(); }
  OperationTexts operator[](std::size_t i) const {
    const OperationTextTable& table = operation_text_table();
    const PackedOperationTexts& op = table.operations[i];
    return {op.id.in(table.text), op.effect.in(table.text), op.summary.in(table.text), op.record.in(table.text)};
  }
  iterator begin() const { return {*this, 0}; }
  iterator end() const { return {*this, size()}; }
};

// In catalog order (sorted by id); the same operations that catalog::All() derives.
inline OperationTextList operation_texts() { return {}; }

// The texts of the operation that catalog::Find(text) would return, if any.
std::optional<OperationTexts> find_operation_texts(std::string_view text);

}  // namespace tarn::commands
