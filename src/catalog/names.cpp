/*
 * Maps typed text to an operation id through the compiled key index, without decoding any record.
 */
#include "catalog/names.h"

#include "catalog/records.h"

namespace tarn::catalog {

std::optional<std::string_view> find_operation_id(std::string_view text) {
  std::optional<std::size_t> position = find_record(text);
  if (!position) return std::nullopt;
  return operation_names()[*position].id;
}

}  // namespace tarn::catalog
