#include "program/command_label.h"

#include "util/strings.h"

namespace tarn::program {

namespace {

// The number of words of `text` (split at each blank) when the command line
// begins with them, else 0. Every run compares against every name, so
// nothing is allocated.
std::size_t prefix_words(const std::vector<std::string>& words, std::string_view text) {
  // Most names differ in their first letter: turn those away before splitting.
  if (words.empty() || (!text.empty() && !words[0].empty() && text[0] != words[0][0])) return 0;
  std::size_t count = 0;
  while (true) {
    const std::size_t blank = text.find(' ');
    if (count >= words.size() || words[count] != text.substr(0, blank)) return 0;
    ++count;
    if (blank == std::string_view::npos) return count;
    text.remove_prefix(blank + 1);
  }
}

}  // namespace

std::string command_label(const std::vector<std::string>& words, cli::CommandTable commands,
                          const catalog::OperationNames& catalog) {
  std::string label = "unknown";
  std::size_t best = 0;
  for (const cli::Listing* row : cli::listed_commands(commands)) {
    std::size_t n = prefix_words(words, row->command);
    if (n > best) {
      label = std::string(row->id);
      best = n;
    }
  }
  auto consider = [&](std::string_view id, std::string_view name) {
    std::size_t n = prefix_words(words, name);
    if (n > best) {
      label = std::string(id);
      best = n;
    }
  };
  for (const catalog::OperationName op : catalog) {
    consider(op.id, op.command);
    for (std::string_view alias : op.aliases) consider(op.id, alias);
  }
  if (label != "unknown") return label;
  for (const cli::Command* command : cli::all_commands(commands)) {
    if (!command->facts().labelled) continue;
    if (prefix_words(words, command->phrase()) > 0) return replace_all(command->phrase(), " ", ".");
  }
  return label;
}

}  // namespace tarn::program
