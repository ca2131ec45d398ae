#include "commands/discovery/command_listing.h"

#include <utility>

#include "commands/shared/operation_texts.h"
#include "json/encode.h"
#include "util/strings.h"

namespace tarn::commands {

namespace {

// The generic operation flags every catalog operation accepts.
const char* const kCommonFlags[] = {
    "--project", "--input file|-", "--query name=value", "--set field=JSON", "--dry-run",
    "--format json|csv|ndjson", "--fields path", "--output file", "--timeout duration", "--no-input",
};

// `prefix` is the options' prefix as a dotted identifier.
bool listed(const ListingOptions& options, std::string_view prefix, std::string_view id, std::string_view effect) {
  if (!starts_with(id, prefix)) return false;
  return (!options.effect_given && options.effect.empty()) || effect == options.effect;
}

// Appends an indented document nested `pad` deeper: JSON texts hold no raw
// line breaks, so every line break is one of the layout's.
// Whole lines at a time: the listing is about 80 KB.
void append_nested(std::string& out, std::string_view text, std::string_view pad) {
  for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos;) {
    out.append(text.data(), newline + 1);
    out += pad;
    text.remove_prefix(newline + 1);
  }
  out += text;
}

std::string unterminated_indented(const json::Value& v) { return json::encode(v, {true, false, false}); }

// A built-in command's row as the encoder lays out its record
// (Listing::to_json), nested in the list: written straight out, without a
// tree to build and encode for each of the rows.
void append_row(std::string& out, const cli::BuiltinCommand::Listing& row) {
  const std::pair<std::string_view, std::string_view> members[] = {
      {"id", row.id}, {"command", row.command}, {"effect", row.effect}, {"usage", row.usage},
      {"description", row.description}};
  char separator = '{';
  for (const auto& [key, value] : members) {
    out += separator;
    out += "\n      \"";
    out += key;
    out += "\": ";
    json::append_string(out, value, false);
    separator = ',';
  }
  out += "\n    }";
}

}  // namespace

Result<ListingOptions> parse_listing_options(const std::vector<std::string>& words) {
  ListingOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "list") continue;
    if (word == "--json") {
      options.json_output = true;
      continue;
    }
    if (word == "--full") {
      options.full = true;
      continue;
    }
    if (word == "--prefix" || word == "--effect") {
      if (i + 1 == words.size()) return Error::plain(word + " requires a value");
      const std::string& value = words[++i];
      if (word == "--prefix") {
        options.prefix = value;
      } else {
        options.effect = value;
        options.effect_given = true;
      }
      continue;
    }
    return Error::plain("unknown commands option " + word);
  }
  return options;
}

std::string command_listing(const ListingOptions& options, cli::CommandTable commands) {
  // Typed command words and dotted identifiers name the same prefix.
  const std::string prefix = replace_all(options.prefix, " ", ".");
  // The catalog's entries come pre-encoded, so the document is laid out here
  // exactly as the encoder lays out an indented object: keys in sorted order,
  // two blanks per level, one element per line, "[]" for an empty list. It
  // is built in one string, room made once: every fresh page of a copy
  // costs a page fault, and they are most of what this command takes.
  json::Array flags;
  for (const char* flag : kCommonFlags) flags.emplace_back(flag);
  std::size_t room = 1024;
  for (const OperationTexts& op : operation_texts()) room += (options.full ? op.record : op.summary).size();
  // Every line of a nested record gains its pad (four blanks in most of
  // them, and the catalog's lines are short): a quarter more was too little
  // for --full, and growing the string copied it into fresh pages. Pages of
  // the room that are never written cost nothing.
  std::string out;
  out.reserve(2 * room);
  out += "{\n  \"common_flags\": ";
  append_nested(out, unterminated_indented(flags), "  ");
  out += ",\n  \"contract\": \"tarn.commands.v1\",\n  \"operations\": [";
  bool first = true;
  auto add = [&](std::string_view text) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    append_nested(out, text, "    ");
  };
  for (const cli::BuiltinCommand::Listing* row : cli::listed_commands(commands)) {
    if (!listed(options, prefix, row->id, row->effect)) continue;
    out += first ? "\n    " : ",\n    ";
    first = false;
    append_row(out, *row);
  }
  for (const OperationTexts& op : operation_texts()) {
    if (!listed(options, prefix, op.id, op.effect)) continue;
    if (options.full) {
      add(op.record);
    } else {
      // Stored already nested: one copy.
      out += first ? "\n    " : ",\n    ";
      first = false;
      out += op.summary;
    }
  }
  out += first ? "]" : "\n  ]";
  out += ",\n  \"schema_command\": \"tarn schema <operation-id>\"\n}\n";
  return out;
}

namespace {

Result<ListingOptions> parse_commands(cli::App&, const std::vector<std::string>& words) {
  return parse_listing_options(words);
}

cli::CommandResult run_command_listing(cli::App& app, const ContextPtr&, const ListingOptions& options) {
  return cli::CommandOutput::of_json_text(command_listing(options, app.commands));
}

}  // namespace

const cli::CommandDeclaration<ListingOptions>& commands_command() {
  using cli::OptionType;
  static const cli::CommandDeclaration<ListingOptions> command{
      "commands",
      {{{"prefix", OptionType::Text, "Identifier prefix, dotted or as command words"},
        [](ListingOptions& o) -> std::string& { return o.prefix; }},
       {{"effect", OptionType::Text, "Only entries of this effect", "",
         {"read", "write", "external", "local", "identity"}},
        [](ListingOptions& o) -> std::string& { return o.effect; }},
       {{"full", OptionType::Switch, "Catalog operations as full records"},
        [](ListingOptions& o) -> bool& { return o.full; }},
       {{.name = "json", .type = OptionType::Switch, .help = "JSON output (always)", .command_line_only = true},
        [](ListingOptions& o) -> bool& { return o.json_output; }}},
      parse_commands,
      run_command_listing};
  return command;
}

Error run_commands(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return cli::run_declared(app, ctx, commands_command(), words);
}

}  // namespace tarn::commands
