#include "cli/builtin_command.h"

#include <algorithm>

namespace tarn::cli {

std::vector<const Listing*> listed_commands(CommandTable table) {
  std::vector<const Listing*> rows;
  for (const Command* command : all_commands(table)) {
    for (const Listing& entry : command->facts().listed) rows.push_back(&entry);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->position < b->position; });
  return rows;
}

std::vector<const Command*> all_commands(CommandTable table) {
  std::vector<const Command*> commands;
  for (const BuiltinCommand& row : table) {
    for (const Command& command : row.commands) commands.push_back(&command);
  }
  return commands;
}

std::vector<const HelpLine*> help_lines(const BuiltinCommand& row) {
  std::vector<const HelpLine*> lines;
  for (const HelpLine& line : row.help) lines.push_back(&line);
  for (const Command& command : row.commands) {
    for (const HelpLine& line : command.facts().help) lines.push_back(&line);
  }
  return lines;
}

}  // namespace tarn::cli
