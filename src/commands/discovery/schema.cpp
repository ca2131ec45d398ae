/*
 * Describes one command, both for `tarn schema` and for words followed by `--help`. The schema
 * runner turns blank-separated words into a dotted identifier and first looks for a listed
 * built-in command with that id. It then falls back to the catalog operation's stored record text.
 * Trailing help checks the catalog first, and otherwise runs the `commands` listing with the words
 * as its prefix.
 */
#include "commands/discovery/schema.h"

#include "commands/discovery/command_listing.h"
#include "commands/shared/operation_texts.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

// The operation's full record, as write_json would write it.
cli::CommandOutput operation_record_output(const OperationTexts& op) {
  // The stored record is emitted verbatim with a newline added, not re-serialized.
  std::string out(op.record);
  out += '\n';
  return cli::CommandOutput::of_json_text(std::move(out));
}

// Drops every "--json", wherever it appears, and joins the other words with single blanks. For
// example, "publishing publications create --json" becomes "publishing publications create".
Result<SchemaOptions> parse_schema(cli::App&, const std::vector<std::string>& words) {
  SchemaOptions options;
  std::vector<std::string> kept;
  for (const std::string& word : words) {
    if (word == "--json") {
      options.json_output = true;
    } else {
      kept.push_back(word);
    }
  }
  options.operation = join(kept, " ");
  return options;
}

cli::CommandResult run_schema_description(cli::App& app, const ContextPtr&, const SchemaOptions& options) {
  // Word form becomes an identifier, so "publishing publications create" becomes
  // "publishing.publications.create". A dotted identifier passes through unchanged.
  const std::string id = replace_all(options.operation, " ", ".");
  // A built-in row with the same id is found before any catalog operation.
  for (const cli::Listing* row : cli::listed_commands(app.commands)) {
    if (row->id == id) return cli::CommandOutput::of_document(row->to_json());
  }
  if (std::optional<OperationTexts> op = find_operation_texts(options.operation)) return operation_record_output(*op);
  return Error::plain("unknown operation; run tarn commands");
}

}  // namespace

const cli::CommandDeclaration<SchemaOptions>& schema_command() {
  using cli::OptionType;
  static const cli::CommandDeclaration<SchemaOptions> command{
      "schema",
      {{{.name = "operation",
         .help = "Operation identifier or command words, such as publishing.publications.create",
         .positional = true,
         .required = true},
        [](SchemaOptions& o) -> std::string& { return o.operation; }},
       {{.name = "json",
         .type = OptionType::Switch,
         .help = "JSON output (always)",
         .command_line_only = true},
        [](SchemaOptions& o) -> bool& { return o.json_output; }}},
      parse_schema,
      run_schema_description,
      cli::CommandFacts{.help = {{cli::HelpSection::Discovery, 32, R"(schema publishing.publications.create)"}}}};
  return command;
}

Error run_trailing_help(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const std::string text = join(words, " ");
  if (std::optional<OperationTexts> op = find_operation_texts(text)) {
    return cli::write_output(app.out, operation_record_output(*op));
  }
  // The listing parser takes an option's value as the next word, so the joined words must follow
  // "--prefix" as one separate element.
  return cli::run_declared(app, ctx, commands_command(), {"--prefix", text});
}

}  // namespace tarn::commands
