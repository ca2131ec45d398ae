// Which project a command works on: the explicit --project value, else the
// selection saved for the run's host.
#pragma once

#include <string>
#include <string_view>

#include "cli/app.h"
#include "util/error.h"

namespace tarn::commands {

// "project is required; ..." when neither names one. Both values count
// only when they are not blank, and are trimmed.
Result<std::string> resolve_project(const cli::App& app, std::string_view explicit_project);

}  // namespace tarn::commands
