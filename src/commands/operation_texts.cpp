/*
 * Finds an operation's prebuilt texts: the catalog turns the input into an operation id, then a
 * binary search over the id-sorted table returns that entry or nothing.
 */
#include "commands/operation_texts.h"

#include <algorithm>
#include <optional>

#include "catalog/names.h"

namespace tarn::commands {

std::optional<OperationTexts> find_operation_texts(std::string_view text) {
  std::optional<std::string_view> id = catalog::find_operation_id(text);
  if (!id) return std::nullopt;
  const OperationTextList texts = operation_texts();
  // lower_bound needs the table sorted by id; the equality check rejects the entry it lands on
  // when the id is absent.
  auto it = std::lower_bound(texts.begin(), texts.end(), *id,
                             [](const OperationTexts& t, std::string_view wanted) { return t.id < wanted; });
  if (it == texts.end() || (*it).id != *id) return std::nullopt;
  return *it;
}

}  // namespace tarn::commands
