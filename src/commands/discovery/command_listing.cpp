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
void append_row(std::string& out, const cli::Listing& row) {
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

namespace {

constexpr std::string_view kListingEnd = ",\n  \"schema_command\": \"tarn schema <operation-id>\"\n}\n";
constexpr std::string_view kOperationsEnd = "\n  ],\n  \"schema_command\": \"tarn schema <operation-id>\"\n}\n";

// Whether the listing holds every catalog operation as its summary; it can
// then take them as the one read-only text the build joined.
bool lists_every_summary(const ListingOptions& options, std::string_view prefix) {
  return !options.full && prefix.empty() && !options.effect_given && options.effect.empty() &&
         !all_operation_summaries().empty();
}

}  // namespace

cli::CommandOutput command_listing_output(const ListingOptions& options, cli::CommandTable commands) {
  // Typed command words and dotted identifiers name the same prefix.
  const std::string prefix = replace_all(options.prefix, " ", ".");
  const bool every_summary = lists_every_summary(options, prefix);
  // The catalog's entries come pre-encoded, so the document is laid out here
  // exactly as the encoder lays out an indented object: keys in sorted order,
  // two blanks per level, one element per line, "[]" for an empty list. What
  // is built is built in one string, room made once: every fresh page of a
  // copy costs a page fault, and they are most of what this command takes.
  // The unfiltered listing copies no catalog text at all.
  json::Array flags;
  for (const char* flag : kCommonFlags) flags.emplace_back(flag);
  std::size_t room = 1024;
  for (const cli::Listing* row : cli::listed_commands(commands)) {
    room += row->usage.size() + row->description.size() + 128;
  }
  if (!every_summary) {
    for (const OperationTexts& op : operation_texts()) room += (options.full ? op.record : op.summary).size();
  }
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
  auto next_element = [&] {
    out += first ? "\n    " : ",\n    ";
    first = false;
  };
  for (const cli::Listing* row : cli::listed_commands(commands)) {
    if (!listed(options, prefix, row->id, row->effect)) continue;
    next_element();
    append_row(out, *row);
  }
  if (every_summary) {
    next_element();
    cli::CommandOutput output = cli::CommandOutput::of_json_text(std::move(out));
    output.static_text = {all_operation_summaries(), kOperationsEnd};
    return output;
  }
  for (const OperationTexts& op : operation_texts()) {
    if (!listed(options, prefix, op.id, op.effect)) continue;
    next_element();
    if (options.full) {
      append_nested(out, op.record, "    ");
    } else {
      out += op.summary;  // stored already nested: one copy
    }
  }
  out += first ? "]" : "\n  ]";
  out += kListingEnd;
  return cli::CommandOutput::of_json_text(std::move(out));
}

std::string command_listing(const ListingOptions& options, cli::CommandTable commands) {
  return command_listing_output(options, commands).whole_text();
}

namespace {

Result<ListingOptions> parse_commands(cli::App&, const std::vector<std::string>& words) {
  return parse_listing_options(words);
}

cli::CommandResult run_command_listing(cli::App& app, const ContextPtr&, const ListingOptions& options) {
  return command_listing_output(options, app.commands);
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
      run_command_listing,
      cli::CommandFacts{.help = {{cli::HelpSection::Discovery, 31, R"(commands --prefix publishing --json)"}}}};
  return command;
}

}  // namespace tarn::commands
