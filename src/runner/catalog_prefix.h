// Which leading words of a command line name a catalog operation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalog/operation.h"

namespace tarn::runner {

struct CatalogPrefix {
  catalog::Operation operation;
  std::size_t words = 0;  // how many leading words name it
};

// For k from the number of words down to 1, skipping every k whose k-th
// word is an option, the first k words joined by blanks are looked up; the
// longest match wins. Only the build-time name table is read.
std::optional<std::size_t> catalog_prefix_length(const std::vector<std::string>& words);

// The same, with the operation derived from the catalog.
std::optional<CatalogPrefix> find_catalog_prefix(const std::vector<std::string>& words);

}  // namespace tarn::runner
