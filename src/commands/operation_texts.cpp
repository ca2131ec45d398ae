#include "commands/operation_texts.h"

#include <algorithm>
#include <optional>

#include "catalog/names.h"

namespace tarn::commands {

const OperationTexts* find_operation_texts(std::string_view text) {
  std::optional<std::string_view> id = catalog::find_operation_id(text);
  if (!id) return nullptr;
  std::span<const OperationTexts> texts = operation_texts();
  auto it = std::lower_bound(texts.begin(), texts.end(), *id,
                             [](const OperationTexts& t, std::string_view wanted) { return t.id < wanted; });
  return it != texts.end() && it->id == *id ? &*it : nullptr;
}

}  // namespace tarn::commands
