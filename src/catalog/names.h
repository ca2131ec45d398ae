// The names of every catalog operation, derived when the program is built,
// so that dispatch and the command label can recognise an operation without
// deriving the catalog at run time.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tarn::catalog {

struct OperationName {
  std::string_view id;
  std::string_view command;
  std::span<const std::string_view> aliases;
};

// In catalog order (sorted by id); the same operations that All() derives.
std::span<const OperationName> operation_names();

// The id of the operation that Find(text) would return, if any.
std::optional<std::string_view> find_operation_id(std::string_view text);

}  // namespace tarn::catalog
