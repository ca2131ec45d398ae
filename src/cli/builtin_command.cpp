#include "cli/builtin_command.h"

#include <algorithm>

namespace tarn::cli {

json::Value BuiltinCommand::Listing::to_json() const {
  return json::Object::record({{"id", std::string(id)},
                               {"command", std::string(command)},
                               {"effect", std::string(effect)},
                               {"usage", std::string(usage)},
                               {"description", std::string(description)}});
}

std::vector<const BuiltinCommand::Listing*> listed_commands(CommandTable table) {
  std::vector<const BuiltinCommand::Listing*> rows;
  for (const BuiltinCommand& command : table) {
    for (const BuiltinCommand::Listing& entry : command.listed) rows.push_back(&entry);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->position < b->position; });
  return rows;
}

}  // namespace tarn::cli
