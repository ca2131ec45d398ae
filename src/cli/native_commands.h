// The built-in commands that are not catalog operations.
#pragma once

#include <string>
#include <vector>

#include "json/value.h"

namespace tarn::cli {

struct NativeCommand {
  std::string id;
  std::string command;
  std::string effect;  // "read", "local" or "identity"
  std::string usage;
  std::string description;

  json::Value to_json() const;
};

// The table in its fixed order; a fresh copy on each call.
std::vector<NativeCommand> native_commands();

}  // namespace tarn::cli
