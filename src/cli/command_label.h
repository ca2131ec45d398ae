// The command label: which command the user asked for, sent with every
// service request of the run.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "catalog/names.h"

namespace tarn::cli {

// The identifier of the longest built-in command or catalog name that the
// words begin with (built-in commands first on a tie); else one of the
// dedicated read phrases dotted ("wishlists.history"); else "unknown".
std::string command_label(const std::vector<std::string>& words, std::span<const catalog::OperationName> catalog);

}  // namespace tarn::cli
