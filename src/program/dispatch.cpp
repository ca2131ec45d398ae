/*
 * Routes one command line to a built-in command. `run_with_app` loads the local configuration and
 * picks the host from the first non-empty of the extracted host option, TARN_API_URL, the
 * configured host and the default host. It then builds the run's `ApiClient` and `App` and hands
 * them, with the words left after the host option is removed, to a piece of work. `run` supplies
 * that work: `dispatch` walks the command table in order and hands the words to the first row
 * whose claim accepts them, and `run_row` then picks one of the row's commands or the row's
 * handler. When the run fails and the caller asked for them, `run` fills in corrections.
 */
#include "program/dispatch.h"

#include <algorithm>

#include "catalog/names.h"
#include "cli/app.h"
#include "program/command_label.h"
#include "config/host.h"
#include "config/local_config.h"
#include "program/builtin_commands.h"
#include "program/corrections.h"
#include "program/help.h"
#include "runner/catalog_prefix.h"
#include "tarn_version.h"
#include "util/quote.h"
#include "util/random.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::program {

namespace {

// Whether `word` is one of the "|"-separated spellings in `spellings`.
bool spelled(std::string_view spellings, std::string_view word) {
  // Each piece before a '|' is compared in turn; substr(0, npos) yields the whole remainder, so
  // the last spelling is checked before giving up. Example: "ls|list" against "list" fails on
  // "ls", drops "ls|", then matches "list".
  while (true) {
    const std::size_t bar = spellings.find('|');
    if (spellings.substr(0, bar) == word) return true;
    if (bar == std::string_view::npos) return false;
    spellings.remove_prefix(bar + 1);
  }
}

// The number of words a row's leading words take from `words`, if they lead it.
std::optional<std::size_t> leading(std::string_view row_words, const std::vector<std::string>& words) {
  std::size_t taken = 0;
  while (true) {
    // Row words are space-separated positions, and each must accept `words` at the same index in
    // order. Example: "wishlists history" against {"wishlists","history","--days","7"} gives 2. It
    // fails if `words` runs out before the row's positions do.
    const std::size_t blank = row_words.find(' ');
    if (taken >= words.size() || !spelled(row_words.substr(0, blank), words[taken])) return std::nullopt;
    ++taken;
    if (blank == std::string_view::npos) return taken;
    row_words.remove_prefix(blank + 1);
  }
}

// The words `row` hands to its handler when it claims `words`.
std::optional<std::vector<std::string>> claim(const cli::BuiltinCommand& row, const std::vector<std::string>& words) {
  switch (row.claim) {
    case cli::Claim::LeadingOrNothing:
      // An empty command line is claimed here and handed on empty; any other line is treated
      // exactly as Leading.
      if (words.empty()) return words;
      [[fallthrough]];
    case cli::Claim::Leading:
    case cli::Claim::LeadingWithSubcommand: {
      auto taken = leading(row.words, words);
      if (!taken) return std::nullopt;
      std::vector<std::string> rest(words.begin() + static_cast<long>(*taken), words.end());
      // The word after the row's words must be one of `subcommands`, so that other second words
      // fall through to later rows; an empty rest is still claimed.
      if (row.claim == cli::Claim::LeadingWithSubcommand && !rest.empty() &&
          std::find(row.subcommands.begin(), row.subcommands.end(), rest[0]) == row.subcommands.end()) {
        return std::nullopt;
      }
      return rest;
    }
    case cli::Claim::TrailingHelp:
      // At least two words are needed, so a bare "--help" is not claimed; all but the trailing
      // help flag is handed on.
      if (words.size() < 2 || (words.back() != "--help" && words.back() != "-h")) return std::nullopt;
      return std::vector<std::string>(words.begin(), words.end() - 1);
    case cli::Claim::CatalogPrefix:
      // Claims only when catalog_prefix_length yields a value, and hands the words on unchanged.
      if (!runner::catalog_prefix_length(words)) return std::nullopt;
      return words;
  }
  // Reached only for a `Claim` value the switch does not list.
  return std::nullopt;
}

// The number of words of a phrase.
std::size_t words_in(std::string_view phrase) {
  // Counts spaces plus one, so it relies on single spaces between words: "wishlists history" gives
  // 2.
  return static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
}

}  // namespace

Error run_row(cli::App& app, const ContextPtr& ctx, const cli::BuiltinCommand& row,
              const std::vector<std::string>& rest) {
  // Rows whose handler does its own dispatching skip the command search and go straight to the
  // handler.
  if (!row.handler_dispatches) {
    for (const cli::Command& command : row.commands) {
      if (!command.runs()) continue;
      const std::string_view phrase = command.phrase();
      // A command whose phrase is as long as the row's words is the row's own command and takes
      // all of `rest`.
      if (words_in(phrase) == words_in(row.words)) return command.run_words(app, ctx, rest);
      // The last word of the phrase; for a one-word phrase rfind gives npos, and npos + 1 wraps to
      // 0, so the whole phrase is used.
      const std::string_view own = phrase.substr(phrase.rfind(' ') + 1);
      // With nothing after the row's words, the command named by `when_alone` runs; otherwise the
      // first word of `rest` chooses the command and is dropped. Example: row "wishlists" with
      // rest {"history","--days","7"} runs "wishlists history" with {"--days","7"}.
      if (rest.empty() ? own == row.when_alone : rest[0] == own) {
        return command.run_words(app, ctx, rest.empty() ? rest : std::vector<std::string>(rest.begin() + 1, rest.end()));
      }
    }
  }
  // Fallback when no command matched: the handler gets `rest` as claimed.
  return row.handler(app, ctx, rest);
}

Error dispatch(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  // A person who asks a built-in command for help reads its page, as
  // `tarn help <words>` writes it.
  if (app.output_to_terminal && words.size() >= 2 && (words.back() == "--help" || words.back() == "-h")) {
    // Only an exact phrase match produces a page; otherwise the words go on to the normal claim
    // below, where a TrailingHelp row may answer.
    const std::vector<std::string> named(words.begin(), words.end() - 1);
    if (auto page = command_help_text(app.commands, named, app.default_host)) return app.out.write(*page);
  }
  // Order decides: the first row that claims the words wins, so earlier rows shadow later ones.
  for (const cli::BuiltinCommand& row : app.commands) {
    if (auto handed = claim(row, words)) return run_row(app, ctx, row, *handed);
  }
  return Error::plain("unknown command " + quote(words[0]) + "; run `tarn help`");
}

Error run(const ContextPtr& ctx, const std::vector<std::string>& words, Writer& out, Writer& err,
          credentials::CredentialStore* store, const Environment& env, const RunSettings& settings) {
  return run_with_app(words, out, err, store, env, settings,
                      [&ctx, &settings](cli::App& app, const std::vector<std::string>& rest) {
                        Error error = dispatch(app, ctx, rest);
                        // Corrections are computed only for a failed dispatch and only when the
                        // caller asked for them; a missing error_output is treated as empty text.
                        if (error && settings.corrections != nullptr) {
                          const std::string none;
                          *settings.corrections = corrections_for(
                              app, ctx, rest, error, settings.error_output != nullptr ? *settings.error_output : none);
                        }
                        return error;
                      });
}

Error run_with_app(const std::vector<std::string>& words, Writer& out, Writer& err,
                   credentials::CredentialStore* store, const Environment& env, const RunSettings& settings,
                   const AppWork& work) {
  // Both collaborators are checked before any configuration is read.
  if (settings.transport == nullptr) return Error::plain("the run was given no HTTP transport");
  if (settings.clock == nullptr) return Error::plain("the run was given no clock");
  TRY_ASSIGN(auto config, config::load_local_config(env));
  TRY_ASSIGN(auto extracted, config::extract_host(words));
  // Precedence runs: host option, then TARN_API_URL, then the configured host, then the built-in
  // host; normalize_host also receives the default host.
  auto host = config::normalize_host(
      first_non_empty({extracted.value, env.value("TARN_API_URL"), config.host, settings.default_host}),
      settings.default_host);
  if (!host) return host.error();

  // Built once; the label lambda holds its own copy, and the App gets another.
  const cli::CommandTable commands = builtin_commands();
  const Clock& clock = *settings.clock;
  client::ApiClient client;
  client.invocation_id = new_uuid_v4();
  // Captured by value and evaluated only when the client asks, so the label is computed from the
  // words without the host option.
  client.describe_command = [words = extracted.words, commands] {
    return command_label(words, commands, catalog::operation_names());
  };
  client.host = *host;
  client.transport = settings.transport;
  client.store = store;
  client.env = &env;
  client.clock = &clock;
  client.version = TARN_VERSION;
  client.identity_api_host = settings.identity_api_host;
  client.progress = settings.progress;

  // The client is a local of this function passed by address, so `work` must finish with it before
  // this call returns.
  cli::App app{*host, std::move(config), store, &client, out, err, env, clock, settings.default_host, settings.opener};
  app.open_chart_engine = settings.open_chart_engine;
  app.commands = commands;
  app.output_to_terminal = settings.output_to_terminal;
  return work(app, extracted.words);
}

}  // namespace tarn::program
