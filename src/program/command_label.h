// The command label: which command the user asked for, sent with every
// service request of the run.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "catalog/names.h"
#include "cli/builtin_command.h"

namespace tarn::program {

// The identifier of the longest listed built-in command or catalog name
// that the words begin with (built-in commands first on a tie); else a
// row's label phrase dotted ("wishlists.history"); else "unknown".
std::string command_label(const std::vector<std::string>& words, cli::CommandTable commands,
                          const catalog::OperationNames& catalog);

}  // namespace tarn::program
