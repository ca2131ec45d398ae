/*
 * Describes single commands by name, first from the built-in command listings and then from the
 * catalog's operation texts.
 */
#include "commands/schema.h"

#include "cli/output.h"
#include "commands/command_listing.h"
#include "commands/shared/operation_texts.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

// The operation's full record, as write_json would write it.
Error write_record(cli::App& app, const OperationTexts& op) {
  // The stored record is written as is, with a trailing newline.
  std::string out(op.record);
  out += '\n';
  return app.out.write(out);
}

}  // namespace

Error run_schema(cli::App& app, const ContextPtr&, const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const std::string& word : words) {
    if (word != "--json") kept.push_back(word);
  }
  const std::string text = join(kept, " ");
  // Listing ids join words with dots, so `schema projects list` looks for "projects.list". Catalog
  // operations are looked up by the space-joined text instead.
  const std::string id = replace_all(text, " ", ".");
  for (const cli::BuiltinCommand::Listing* row : cli::listed_commands(app.commands)) {
    if (row->id == id) return cli::write_json(app.out, row->to_json());
  }
  if (std::optional<OperationTexts> op = find_operation_texts(text)) return write_record(app, *op);
  return Error::plain("unknown operation; run tarn commands");
}

Error run_trailing_help(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  const std::string text = join(words, " ");
  if (std::optional<OperationTexts> op = find_operation_texts(text)) return write_record(app, *op);
  // Words that name no operation fall back to the commands listing, filtered by those words as a
  // prefix.
  return run_commands(app, ctx, {"--prefix", text});
}

}  // namespace tarn::commands
