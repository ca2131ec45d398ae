/*
 * Builds the `tarn commands` listing. parse_listing_options turns the words after the command into
 * ListingOptions. command_listing then runs the built-in rows and the catalog operations through
 * one prefix-and-effect test, and wraps the kept rows with the contract name, the schema command
 * and the common flags. run_commands chains the two steps and writes the result as JSON, or
 * returns the parse error before anything is written.
 */
#include "commands/command_listing.h"

#include "catalog/catalog.h"
#include "cli/native_commands.h"
#include "cli/output.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

// The generic operation flags every catalog operation accepts.
const char* const kCommonFlags[] = {
    "--project", "--input file|-", "--query name=value", "--set field=JSON", "--dry-run",
    "--format json|csv|ndjson", "--fields path", "--output file", "--timeout duration", "--no-input",
};

// A row is kept only when both tests pass: its id starts with the prefix, and, if an effect was
// given, its effect equals it exactly.
bool listed(const ListingOptions& options, const std::string& id, const std::string& effect) {
  if (!starts_with(id, options.prefix)) return false;
  return !options.effect || effect == *options.effect;
}

}  // namespace

Result<ListingOptions> parse_listing_options(const std::vector<std::string>& words) {
  ListingOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "list" || word == "--json") continue;
    if (word == "--full") {
      options.full = true;
      continue;
    }
    if (word == "--prefix" || word == "--effect") {
      // The value is always the next word, so an option given as the last word fails here. Since
      // the next word is taken as is, "--prefix --full" sets the prefix to "--full".
      if (i + 1 == words.size()) return Error::plain(word + " requires a value");
      const std::string& value = words[++i];
      // Typed command words and dotted identifiers name the same prefix.
      if (word == "--prefix") {
        // For example, the typed value "project list" becomes the prefix "project.list".
        options.prefix = replace_all(value, " ", ".");
      } else {
        options.effect = value;
      }
      continue;
    }
    // Any other word, including a stray positional, ends the parse with this error.
    return Error::plain("unknown commands option " + word);
  }
  return options;
}

json::Value command_listing(const ListingOptions& options) {
  json::Array operations;
  // Built-in rows always go in as full records; --full only switches catalog operations from
  // summary_json to to_json.
  for (const cli::NativeCommand& row : cli::native_commands()) {
    if (listed(options, row.id, row.effect)) operations.push_back(row.to_json());
  }
  for (const catalog::Operation& op : catalog::All()) {
    if (!listed(options, op.id, op.effect)) continue;
    operations.push_back(options.full ? op.to_json() : op.summary_json());
  }
  json::Array flags;
  for (const char* flag : kCommonFlags) flags.emplace_back(flag);
  return json::Object{
      {"contract", "tarn.commands.v1"},
      {"operations", std::move(operations)},
      {"schema_command", "tarn schema <operation-id>"},
      {"common_flags", std::move(flags)},
  };
}

Error run_commands(cli::App& app, const std::vector<std::string>& words) {
  Result<ListingOptions> options = parse_listing_options(words);
  if (!options) return options.error();
  return cli::write_json(app.out, command_listing(*options));
}

}  // namespace tarn::commands
