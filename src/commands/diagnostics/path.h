// Which GET paths diagnostic capture may request: four audited routes with
// a narrow set of query parameters, a product, a short date range and a
// limit within the row budget.
#pragma once

#include <string_view>

#include "util/error.h"

namespace tarn::commands {

// The first rule that `path` breaks, or no error. `remaining_rows` bounds
// the "limit" parameter.
Error validate_diagnostic_path(std::string_view path, long long remaining_rows);

}  // namespace tarn::commands
