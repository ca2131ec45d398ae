// Writes the manual page tarn(1) from the table of built-in commands: one
// section per command with its usage, description and declared options,
// then the environment, the exit statuses and the files.
// Run by the build: tarn_man_page OUTPUT.1 DEFAULT_HOST
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/builtin_command.h"
#include "common/generated_file.h"
#include "program/builtin_commands.h"
#include "util/strings.h"

namespace {

// Text as roff reads it: backslashes doubled, and a line that would start
// with a control character guarded.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// One option as a tagged paragraph: its name (or <name> for a word of the
// command line), then its type, allowed values or range and default.
std::string option_entry(const tarn::cli::OptionSpec& spec) {
  std::string tag = spec.positional ? "\\fI<" + roff(spec.name) + ">\\fR"
                                    : "\\fB\\-\\-" + roff(spec.name) + "\\fR";
  return ".TP\n" + tag + "\n" + roff(spec.help) + " (" + roff(spec.facts()) + ")\n";
}

// The declared options of the command `phrase`, when it has any.
std::string options_of(std::string_view phrase) {
  std::string out;
  for (const tarn::cli::Command* command : tarn::cli::all_commands(tarn::program::builtin_commands())) {
    if (command->phrase() != phrase) continue;
    for (const tarn::cli::OptionSpec& spec : command->options()) out += option_entry(spec);
  }
  return out;
}

// The help lines that begin with `phrase`, as examples.
std::string examples_of(std::string_view phrase, const std::string& default_host) {
  std::string out;
  for (const tarn::cli::BuiltinCommand& row : tarn::program::builtin_commands()) {
    for (const tarn::cli::HelpLine* line : tarn::cli::help_lines(row)) {
      std::string text(line->text);
      if (std::string_view(text).substr(0, phrase.size()) != phrase) continue;
      text = tarn::replace_all(text, "{default_host}", default_host);
      out += (out.empty() ? ".PP\nExamples:\n.RS\n" : "") + std::string(".nf\ntarn ") + roff(text) + "\n.fi\n";
    }
  }
  return out.empty() ? out : out + ".RE\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.1 DEFAULT_HOST\n", argv[0]);
    return 2;
  }
  const std::string default_host = argv[2];
  std::string page;
  page += ".TH TARN 1 \"\" \"tarn\" \"User Commands\"\n";
  page += ".SH NAME\ntarn \\- command-line client of the Tarn marketing analytics and publishing service\n";
  page += ".SH SYNOPSIS\n.B tarn\n.I command\n[\n.I options\n]\n.br\n.B tarn\n.I operation words\n[\n.B \\-\\-input\n.I file\n] [\n.B \\-\\-dry\\-run\n]\n";
  page += ".SH DESCRIPTION\n"
          "Every command writes one JSON document to standard output (or one JSON line per event); "
          "failures write a JSON error envelope to standard error and exit with a status that says what kind of "
          "failure it was. Besides the built-in commands below, every operation of the service's catalog runs as "
          "\\fBtarn\\fR followed by its command words; \\fBtarn commands\\fR lists them and "
          "\\fBtarn schema\\fR \\fIoperation\\fR describes one.\n";
  page += ".SH COMMANDS\n";
  for (const auto* row : tarn::cli::listed_commands(tarn::program::builtin_commands())) {
    page += ".SS " + roff(row->command) + "\n";
    page += ".B " + roff(row->usage) + "\n.PP\n";
    page += roff(row->description) + "\n.PP\nEffect: " + roff(row->effect) + ".\n";
    page += examples_of(row->command, default_host);
    page += options_of(row->command);
  }
  // The commands that the listing leaves out, with their help lines.
  for (const tarn::cli::BuiltinCommand& row : tarn::program::builtin_commands()) {
    bool listed = false;
    for (const tarn::cli::Command& command : row.commands) listed = listed || !command.facts().listed.empty();
    if (listed) continue;
    for (const tarn::cli::Command& command : row.commands) {
      page += ".SS " + roff(command.phrase()) + "\n";
      // The read commands of the data section; the others say what they do in their help.
      bool data = false;
      for (const tarn::cli::HelpLine* line : tarn::cli::help_lines(row)) {
        data = data || line->section == tarn::cli::HelpSection::Data;
      }
      if (data) page += "Effect: read.\n";
      page += examples_of(command.phrase(), default_host);
      for (const tarn::cli::OptionSpec& spec : command.options()) page += option_entry(spec);
    }
  }
  page += ".SH ENVIRONMENT\n"
          ".TP\n.B TARN_API_URL\nThe service host (\\fB\\-\\-host\\fR wins over it); the default is " + roff(default_host) + ".\n"
          ".TP\n.B TARN_TOKEN\nAn access token used instead of the saved session; it is never refreshed.\n"
          ".TP\n.B TARN_CONFIG_DIR\nThe configuration directory (default \\fI$XDG_CONFIG_HOME/tarn\\fR or \\fI~/.config/tarn\\fR).\n"
          ".TP\n.B SSL_CERT_FILE\\fR, \\fBSSL_CERT_DIR\nA file, or a colon-separated list of directories, of PEM certificates "
          "trusted instead of the system's.\n";
  page += ".SH EXIT STATUS\n"
          ".TP\n.B 0\nsuccess\n.TP\n.B 1\nany other failure\n.TP\n.B 2\ninvalid input\n.TP\n.B 3\nnot signed in\n"
          ".TP\n.B 4\nforbidden\n.TP\n.B 5\nnot found\n.TP\n.B 6\nconflict\n.TP\n.B 7\nrate limited\n"
          ".TP\n.B 124\nthe time limit of \\fBtarn diagnostics get\\fR passed\n";
  page += ".SH FILES\n"
          ".TP\n.I $TARN_CONFIG_DIR/config.json\nThe last host and the selected project of each host.\n"
          ".TP\n.I $TARN_CONFIG_DIR/credentials.json\nThe sessions kept when no Secret Service keyring is available (mode 0600).\n"
          ".TP\n.I $TARN_CONFIG_DIR/session\\-*.lock\nLocks that let one process at a time refresh a host's session.\n";
  return tarn::tools::write_generated_file(argv[0], argv[1], page);
}
