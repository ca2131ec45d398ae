#include "catalog/names.h"

#include <algorithm>
#include <string>

#include "catalog/catalog.h"

namespace tarn::catalog {

std::optional<std::string_view> find_operation_id(std::string_view text) {
  const std::string wanted = lookup_key(text);
  for (const OperationName& op : operation_names()) {
    if (op.id == wanted) return op.id;
    if (std::find(op.aliases.begin(), op.aliases.end(), wanted) != op.aliases.end()) return op.id;
  }
  return std::nullopt;
}

}  // namespace tarn::catalog
