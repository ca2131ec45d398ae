/*
 * Builds the two help texts. help_text gathers every row's help lines, stable-sorts them by
 * position, prints them under the fixed section titles, replacing {default_host} in each line, and
 * ends with the environment notes. command_help_text joins the words into a phrase and finds the
 * command whose phrase is exactly that. Its page is made from the command's listed usages, the
 * row's examples that start with the phrase, and its options.
 */
#include "program/help.h"

#include <algorithm>

#include "util/strings.h"

namespace tarn::program {

namespace {

// Sections print in this order; a line whose section is not listed here never appears.
constexpr std::pair<cli::HelpSection, std::string_view> kSections[] = {
    {cli::HelpSection::Account, "Authentication and context:"},
    {cli::HelpSection::Data, "Read Tarn data (JSON):"},
    {cli::HelpSection::Automation, "Charts, images and automation:"},
    {cli::HelpSection::Discovery, "Discover all product operations:"},
};

constexpr std::string_view kEnvironment = R"(Environment:
  TARN_API_URL overrides the Tarn host.
  TARN_TOKEN supplies a short-lived WorkOS access token without local storage.
)";

}  // namespace

std::string help_text(cli::CommandTable commands, const std::string& default_host) {
  std::vector<const cli::HelpLine*> lines;
  for (const cli::BuiltinCommand& row : commands) {
    for (const cli::HelpLine* line : cli::help_lines(row)) lines.push_back(line);
  }
  // A stable sort keeps table order among lines with equal positions.
  std::stable_sort(lines.begin(), lines.end(), [](const auto* a, const auto* b) { return a->position < b->position; });

  std::string out = "Tarn CLI\n\n";
  for (const auto& [section, title] : kSections) {
    out += title;
    out += '\n';
    for (const auto* line : lines) {
      if (line->section != section) continue;
      out += "  tarn ";
      out += replace_all(std::string(line->text), "{default_host}", default_host);
      out += '\n';
    }
    out += '\n';
  }
  out += kEnvironment;
  return out;
}

namespace {

std::string option_line(const cli::OptionSpec& spec) {
  std::string line = spec.positional ? "  <" + std::string(spec.name) + ">" : "  --" + std::string(spec.name);
  return line + "\n      " + std::string(spec.help) + " (" + spec.facts() + ")\n";
}

}  // namespace

std::optional<std::string> command_help_text(cli::CommandTable commands, const std::vector<std::string>& words,
                                             const std::string& default_host) {
  std::string phrase;
  // Joins with single spaces, so no words give an empty phrase.
  for (const std::string& word : words) phrase += (phrase.empty() ? "" : " ") + word;
  for (const cli::BuiltinCommand& row : commands) {
    for (const cli::Command& command : row.commands) {
      if (command.phrase() != phrase) continue;
      std::string text = "tarn " + phrase + "\n";
      for (const cli::Listing& entry : command.facts().listed) {
        text += "\nUsage: " + std::string(entry.usage) + "\n\n" + std::string(entry.description) + "\n";
      }
      std::string examples;
      for (const cli::HelpLine* line : cli::help_lines(row)) {
        const std::string_view example = line->text;
        // This is a prefix test: examples of longer phrases that begin with this phrase are also
        // included.
        if (example.substr(0, phrase.size()) == phrase) examples += "  tarn " + replace_all(std::string(example), "{default_host}", default_host) + "\n";
      }
      if (!examples.empty()) text += "\nExamples:\n" + examples;
      if (!command.options().empty()) {
        text += "\nOptions:\n";
        for (const cli::OptionSpec& spec : command.options()) text += option_line(spec);
      }
      return text;
    }
  }
  // No command's phrase equals the words; the caller then treats the line as an ordinary command.
  return std::nullopt;
}

}  // namespace tarn::program
