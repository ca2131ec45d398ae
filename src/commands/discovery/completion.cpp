/*
 * Builds shell completion scripts for bash, zsh and fish from a flat list of command phrases, and
 * serves them as the `completion` command. command_phrases gathers the phrases from the listed
 * built-in commands and then the catalog operation names. completion_script picks one of three
 * generators by exact shell name. Each generator writes every phrase into the script as literal
 * text, so completing reads only that text. The command's parser accepts exactly one word, and its
 * runner turns a shell name without a generator into an error.
 */
#include "commands/discovery/completion.h"

#include "catalog/names.h"

namespace tarn::commands {

namespace {

// Splits on blanks, tabs and line breaks, and drops empty runs, so "  a  b" gives ["a", "b"]. The
// views point into `phrase`, so it must outlive the result.
std::vector<std::string_view> words_of(std::string_view phrase) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < phrase.size()) {
    while (i < phrase.size() && (phrase[i] == ' ' || phrase[i] == '\t' || phrase[i] == '\n')) ++i;
    std::size_t start = i;
    while (i < phrase.size() && phrase[i] != ' ' && phrase[i] != '\t' && phrase[i] != '\n') ++i;
    if (i > start) words.push_back(phrase.substr(start, i - start));
  }
  return words;
}

// The function joins words 1 to COMP_CWORD as the typed prefix and keeps each phrase that starts
// with it. It then strips the completed words and one blank, and offers the first remaining word.
// For example, typing "wishlists su" matches "wishlists summary", which leaves "summary".
std::string bash_script(const std::vector<std::string>& phrases) {
  // The function offers the next word of every phrase that begins with the
  // words typed so far, reading the phrases from a quoted here-document.
  std::string out =
      R"(_tarn_complete() { local prefix="${COMP_WORDS[*]:1:$COMP_CWORD}"; COMPREPLY=(); while IFS= read -r command; do if [[ "$command" == "$prefix"* ]]; then local rest="${command#"${COMP_WORDS[*]:1:$((COMP_CWORD-1))}"}"; rest="${rest# }"; COMPREPLY+=("${rest%% *}"); fi; done <<'TARN_COMMANDS')"
      "\n";
  for (const std::string& phrase : phrases) out += phrase + "\n";
  out += "TARN_COMMANDS\n}\ncomplete -F _tarn_complete tarn\n";
  return out;
}

// `typed` holds only the completed words. With none, each phrase offers its first word. Otherwise,
// a phrase starting with "typed " offers the word after it, and (u) drops repeats before compadd.
std::string zsh_script(const std::vector<std::string>& phrases) {
  // Like the bash function, offer the next word of every phrase that begins
  // with the words already typed; zsh matches them against the current word.
  // Offering whole phrases instead would only suit the first word: after
  // "tarn wishlists" they would append a second, unrelated command.
  std::string out = "#compdef tarn\n_tarn() { local -a commands; commands=(\n";
  for (const std::string& phrase : phrases) out += "'" + phrase + "'\n";
  out +=
      R"(); local typed="${(j: :)words[2,CURRENT-1]}" c; local -a next; for c in $commands; do if [[ -z $typed ]]; then next+=("${c%% *}"); elif [[ $c == "$typed "* ]]; then c="${c#"$typed "}"; next+=("${c%% *}"); fi; done; compadd -- ${(u)next[@]}; })"
      "\ncompdef _tarn tarn\n";
  return out;
}

// Emits one rule per word of each phrase. The first word needs no subcommand typed yet, and each
// later word needs only its immediate predecessor to have been seen. For example, "wishlists
// summary" gives two rules.
std::string fish_script(const std::vector<std::string>& phrases) {
  std::string out;
  for (const std::string& phrase : phrases) {
    std::string_view previous;
    for (std::string_view word : words_of(phrase)) {
      std::string condition =
          previous.empty() ? "__fish_use_subcommand" : "__fish_seen_subcommand_from " + std::string(previous);
      out += "complete -c tarn -f -n '" + condition + "' -a '" + std::string(word) + "'\n";
      previous = word;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> command_phrases(cli::CommandTable commands) {
  std::vector<std::string> phrases;
  // Built-in rows come first, in the order listed_commands returns them, and then catalog names.
  // Repeated phrases are kept.
  for (const cli::Listing* row : cli::listed_commands(commands)) phrases.emplace_back(row->command);
  for (const catalog::OperationName op : catalog::operation_names()) phrases.emplace_back(op.command);
  return phrases;
}

// Matching is exact and case-sensitive, so "Bash" returns nothing.
std::optional<std::string> completion_script(std::string_view shell, const std::vector<std::string>& phrases) {
  if (shell == "bash") return bash_script(phrases);
  if (shell == "zsh") return zsh_script(phrases);
  if (shell == "fish") return fish_script(phrases);
  return std::nullopt;
}

namespace {

Result<CompletionOptions> parse_completion(cli::App&, const std::vector<std::string>& words) {
  // Zero words or more than one word both give the usage error.
  if (words.size() != 1) return Error::plain("usage: tarn completion bash|zsh|fish");
  return CompletionOptions{words[0]};
}

cli::CommandResult run_completion_script(cli::App& app, const ContextPtr&, const CompletionOptions& options) {
  std::optional<std::string> script = completion_script(options.shell, command_phrases(app.commands));
  // The only failure here is an unknown shell name. Its message lists the names that
  // completion_script accepts.
  if (!script) return Error::plain("supported shells: bash, zsh, fish");
  return cli::CommandOutput::of_text(std::move(*script));
}

}  // namespace

const cli::CommandDeclaration<CompletionOptions>& completion_command() {
  // The declaration is built once, on first call, and the same object is returned on every call
  // after that.
  static const cli::CommandDeclaration<CompletionOptions> command{
      "completion",
      {{{.name = "shell",
         .help = "The shell the script is for",
         .choices = {"bash", "zsh", "fish"},
         .positional = true,
         .required = true},
        [](CompletionOptions& o) -> std::string& { return o.shell; }}},
      parse_completion,
      run_completion_script,
      cli::CommandFacts{.listed = {{28, "completion", "completion", "local",
        "tarn completion bash|zsh|fish",
        "Generate shell completion source"}},
       .help = {{cli::HelpSection::Automation, 28, R"(completion bash|zsh|fish)"}}}};
  return command;
}

}  // namespace tarn::commands
