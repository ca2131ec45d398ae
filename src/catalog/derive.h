// How one route and method become one operation.
#pragma once

#include <string>
#include <string_view>

#include "catalog/operation.h"
#include "catalog/shape.h"

namespace tarn::catalog {

// The command words of a route before any verb: the named-route table's,
// or the path's segments with a few renamings (steam-page -> steam store,
// ai chat -> chat, org -> organizations).
std::string base_words(std::string_view path);

// One operation for `path`, `method` and the catalog entry that describes
// the route. The schema's "properties" is a copy of the entry's body map.
Operation derive(std::string_view path, std::string_view method, const Shape& entry);

// "x reorder create" reads better as "x reorder": drops a final "create"
// after a folding verb and keeps the old identifier as an alias.
void fold_create(Operation& op);

// Words with spaces replaced by ".".
std::string dotted(std::string_view words);

}  // namespace tarn::catalog
