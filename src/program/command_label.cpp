#include "program/command_label.h"

#include <algorithm>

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

// Whether the command line begins with the words of `row` (in one of their
// spellings): only such a row's commands can name it, so no other row's
// declarations are made.
bool leads(const std::vector<std::string>& words, const cli::BuiltinCommand& row) {
  std::string_view spellings = row.words;
  if (spellings.empty()) return false;
  const std::size_t blank = spellings.find(' ');
  std::string_view first = spellings.substr(0, blank);
  while (true) {
    const std::size_t bar = first.find('|');
    if (!words.empty() && words[0] == first.substr(0, bar)) return true;
    if (bar == std::string_view::npos) return false;
    first.remove_prefix(bar + 1);
  }
}

}  // namespace

std::string command_label(const std::vector<std::string>& words, cli::CommandTable commands,
                          const catalog::OperationNames& catalog) {
  std::string label = "unknown";
  std::size_t best = 0;
  std::vector<const cli::Command*> named;
  for (const cli::BuiltinCommand& row : commands) {
    if (!leads(words, row)) continue;
    for (const cli::Command& command : row.commands) named.push_back(&command);
  }
  std::vector<const cli::Listing*> listed;
  for (const cli::Command* command : named) {
    for (const cli::Listing& entry : command->facts().listed) listed.push_back(&entry);
  }
  std::stable_sort(listed.begin(), listed.end(), [](const auto* a, const auto* b) { return a->position < b->position; });
  for (const cli::Listing* row : listed) {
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
  for (const cli::Command* command : named) {
    if (!command->facts().labelled) continue;
    if (prefix_words(words, command->phrase()) > 0) return replace_all(command->phrase(), " ", ".");
  }
  return label;
}

}  // namespace tarn::program
