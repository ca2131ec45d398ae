#include "commands/shared/operation_texts.h"

#include <optional>

#include "catalog/records.h"

namespace tarn::commands {

// The texts are in catalog order, as the records are, so the record's
// position found by the catalog index is the texts' position too.
std::optional<OperationTexts> find_operation_texts(std::string_view text) {
  std::optional<std::size_t> position = catalog::find_record(text);
  if (!position) return std::nullopt;
  return operation_texts()[*position];
}

}  // namespace tarn::commands
