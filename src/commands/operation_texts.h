// Each catalog operation as the discovery commands write it, encoded when the
// program is built: listing or describing operations then costs no catalog
// derivation at run time.
#pragma once

#include <span>
#include <string_view>

namespace tarn::commands {

struct OperationTexts {
  std::string_view id;
  std::string_view effect;
  std::string_view summary;  // the listing's summary object, indented, no final newline
  std::string_view record;   // the full operation record, indented, no final newline
};

// In catalog order (sorted by id); the same operations that catalog::All() derives.
std::span<const OperationTexts> operation_texts();

// The texts of the operation that catalog::Find(text) would return, if any.
const OperationTexts* find_operation_texts(std::string_view text);

}  // namespace tarn::commands
