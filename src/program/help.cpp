#include "program/help.h"

#include <algorithm>

#include "util/strings.h"

namespace tarn::program {

namespace {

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
  std::vector<const cli::BuiltinCommand::HelpLine*> lines;
  for (const cli::BuiltinCommand& command : commands) {
    for (const cli::BuiltinCommand::HelpLine& line : command.help) lines.push_back(&line);
  }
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

}  // namespace tarn::program
