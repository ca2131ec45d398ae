// Where the program keeps its state: config.json, credentials.json and the
// session lock files.
#pragma once

#include <string>

#include "util/environment.h"
#include "util/error.h"

namespace tarn::config {

// TARN_CONFIG_DIR when set (used as given), else $XDG_CONFIG_HOME/tarn, else
// $HOME/.config/tarn.
Result<std::string> config_directory(const Environment& env);

// config.json inside the configuration directory.
Result<std::string> config_path(const Environment& env);

}  // namespace tarn::config
