// `tarn completion bash|zsh|fish`: completion scripts with the command
// phrases baked in, so completing never runs the client.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/error.h"

namespace tarn::commands {

// The command words of every built-in command in table order, then of every
// catalog operation in identifier order; repeats are kept.
std::vector<std::string> command_phrases(cli::CommandTable commands);

// The script for `shell` ("bash", "zsh" or "fish"), or nothing for another name.
std::optional<std::string> completion_script(std::string_view shell, const std::vector<std::string>& phrases);

struct CompletionOptions {
  std::string shell;
};

// Its one positional word names the shell.
const cli::CommandDeclaration<CompletionOptions>& completion_command();

}  // namespace tarn::commands
