#include "commands/schema.h"

#include "catalog/catalog.h"
#include "cli/native_commands.h"
#include "cli/output.h"
#include "commands/command_listing.h"
#include "util/strings.h"

namespace tarn::commands {

Error run_schema(cli::App& app, const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const std::string& word : words) {
    if (word != "--json") kept.push_back(word);
  }
  const std::string text = join(kept, " ");
  const std::string id = replace_all(text, " ", ".");
  for (const cli::NativeCommand& row : cli::native_commands()) {
    if (row.id == id) return cli::write_json(app.out, row.to_json());
  }
  if (std::optional<catalog::Operation> op = catalog::Find(text)) return cli::write_json(app.out, op->to_json());
  return Error::plain("unknown operation; run tarn commands");
}

Error run_trailing_help(cli::App& app, const std::vector<std::string>& words) {
  const std::string text = join(words, " ");
  if (std::optional<catalog::Operation> op = catalog::Find(text)) return cli::write_json(app.out, op->to_json());
  return run_commands(app, {"--prefix", text});
}

}  // namespace tarn::commands
