// The operation catalog: every customer operation of the service, derived
// from the route catalog document built into the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/operation.h"
#include "util/error.h"

namespace tarn::catalog {

// All operations, sorted by id. The catalog is derived once per process;
// each call returns a copy that the caller may change freely.
std::vector<Operation> All();

// The operation named by `text`: command words ("wishlists series get"), a
// dotted id, a mix of both, or an alias ("refresh.create"). Surrounding
// white space is ignored; otherwise the match is exact and case-sensitive.
std::optional<Operation> Find(std::string_view text);

// Derives the sorted operation list from a route catalog document.
Result<std::vector<Operation>> build(std::string_view document);

// What `Find` compares with ids and aliases: the text trimmed, blanks as dots.
std::string lookup_key(std::string_view text);

// `Find` over a given list, which must be sorted by id.
const Operation* find_in(const std::vector<Operation>& operations, std::string_view text);

}  // namespace tarn::catalog
