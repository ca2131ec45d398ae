// A tool's field selection: the comma-separated dotted paths an agent
// wants of each row of the result's lists, or of the whole result when it
// has none. Each path is resolved as the command line's --fields resolves
// it (cli::select_fields), and the kept values sit under their path text,
// as --fields with several paths gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "mcp/row_cap.h"
#include "util/error.h"

namespace tarn::mcp {

// The paths of a selection text, split at every comma as --fields splits
// it; an empty path is refused.
Result<std::vector<std::string>> field_paths(std::string_view selection);

// Keeps `paths` of every row of `lists`; a row without a path leaves it
// out, and a path that no row holds is an error naming what a row has.
// Without lists, keeps `paths` of `document`, each of which must be there.
Error keep_fields(json::Value& document, const std::vector<FoundList>& lists, const std::vector<std::string>& paths);

}  // namespace tarn::mcp
