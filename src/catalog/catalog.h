// The operation catalog: every customer operation of the service, derived
// from the route catalog document when the program is built and carried in
// compiled form (catalog/records.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/operation.h"
#include "util/error.h"

namespace tarn::catalog {

// All operations, sorted by id: the same list build() derives from the
// route document. Each call returns a copy that the caller may change freely.
std::vector<Operation> All();

// The operation named by `text`: command words ("wishlists series get"), a
// dotted id, a mix of both, or an alias ("refresh.create"). Surrounding
// white space is ignored; otherwise the match is exact and case-sensitive.
// Only the operation found is decoded.
std::optional<Operation> Find(std::string_view text);

// Derives the sorted operation list from a route catalog document; the
// build runs it on the document to write the compiled catalog.
Result<std::vector<Operation>> build(std::string_view document);

// What `Find` compares with ids and aliases: the text trimmed, blanks as dots.
std::string lookup_key(std::string_view text);

// `Find` over a given list, which must be sorted by id.
const Operation* find_in(const std::vector<Operation>& operations, std::string_view text);

}  // namespace tarn::catalog
