/*
 * Finds the longest run of leading words that names a catalog operation, trying the longest
 * candidate first. Both functions scan the same way: one reads only the operation-id table, and
 * the other also builds the operation.
 */
#include "runner/catalog_prefix.h"

#include "catalog/catalog.h"
#include "catalog/names.h"
#include "util/strings.h"

namespace tarn::runner {

namespace {

std::string leading_text(const std::vector<std::string>& words, std::size_t k) {
  return join(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(k)), " ");
}

}  // namespace

std::optional<std::size_t> catalog_prefix_length(const std::vector<std::string>& words) {
  for (std::size_t k = words.size(); k >= 1; --k) {
    // For {"reviews","list","--project","nope"}, the lookups are "reviews list --project nope"
    // (k=4), then k=3 is skipped, then "reviews list" (k=2).
    if (starts_with(words[k - 1], "--")) continue;
    if (catalog::find_operation_id(leading_text(words, k))) return k;
  }
  return std::nullopt;
}

std::optional<CatalogPrefix> find_catalog_prefix(const std::vector<std::string>& words) {
  for (std::size_t k = words.size(); k >= 1; --k) {
    if (starts_with(words[k - 1], "--")) continue;
    if (auto operation = catalog::Find(leading_text(words, k))) return CatalogPrefix{std::move(*operation), k};
  }
  return std::nullopt;
}

}  // namespace tarn::runner
