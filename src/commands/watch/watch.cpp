/*
 * Declares the two watch commands, which differ only in the stream path they follow. Both share
 * one option table and one parser, and their runs funnel into follow_stream. follow_stream sends a
 * stream request, with an optional Last-Event-ID header, under a deadline of the chosen timeout,
 * and lets the client write events straight to the App's output. watch_other answers a missing or
 * unknown stream name.
 */
#include "commands/watch/watch.h"

#include "client/api_client.h"
#include "util/quote.h"

namespace tarn::commands {

namespace {

// Each entry pairs an option spec with an accessor that returns the matching WatchOptions field by
// reference, so the parser can write the value in place.
cli::OptionTable<WatchOptions> watch_table() {
  using cli::OptionType;
  return {
      {{"timeout", OptionType::Duration, "Maximum stream duration", "2m"},
       [](WatchOptions& o) -> Duration& { return o.timeout; }},
      {{"last-event-id", OptionType::Text, "Resume cursor, where the server supports it"},
       [](WatchOptions& o) -> std::string& { return o.last_event_id; }},
      {{.name = "json",
        .type = OptionType::Switch,
        .help = "NDJSON output",
        .default_text = "true",
        .command_line_only = true},
       [](WatchOptions& o) -> bool& { return o.json_output; }},
  };
}

// Both streams share one flag set, named "watch"; words after the options
// are ignored.
Result<WatchOptions> parse_watch(cli::App& app, const std::vector<std::string>& words) {
  std::vector<std::string> ignored;
  return cli::parse_options(watch_notifications_command().options, "watch", words, app.err, &ignored);
}

// Each event is written to the App's output as it arrives: the stream may
// run for minutes, and its reader acts on events while it runs.
cli::CommandResult follow_stream(cli::App& app, const ContextPtr& ctx, const WatchOptions& options, const char* path) {
  // Checked here rather than in the table, so a zero or negative --timeout fails before any
  // request is sent.
  if (options.timeout <= Duration::zero()) return Error::plain("timeout must be positive");
  client::OperationRequest request;
  request.path = path;
  // An empty cursor sends no header at all.
  if (!options.last_event_id.empty()) request.headers.set("Last-Event-ID", options.last_event_id);
  // The deadline is derived from the caller's context rather than replacing it.
  ContextPtr deadline = Context::with_timeout(ctx, options.timeout);
  if (auto e = app.client->stream(deadline, request, app.out)) return e;
  // Events were already written while the stream ran, so success carries an empty output.
  return cli::CommandOutput{};
}

cli::CommandResult run_watch_notifications(cli::App& app, const ContextPtr& ctx, const WatchOptions& options) {
  return follow_stream(app, ctx, options, "/api/notifications/stream");
}

cli::CommandResult run_watch_attention(cli::App& app, const ContextPtr& ctx, const WatchOptions& options) {
  return follow_stream(app, ctx, options, "/api/ui-attention/stream");
}

}  // namespace

const cli::CommandDeclaration<WatchOptions>& watch_notifications_command() {
  // A function-local static is built once, on the first call, and every later call returns the
  // same declaration; parse_watch reads its option table for both streams.
  static const cli::CommandDeclaration<WatchOptions> command{"watch notifications", watch_table(), parse_watch,
                                                            run_watch_notifications,
      cli::CommandFacts{.listed = {{25, "watch.notifications", "watch notifications", "read",
        "tarn watch notifications [--timeout 2m] [--last-event-id ID]",
        "Stream notification events as NDJSON"}},
       .help = {{cli::HelpSection::Automation, 27, R"(watch notifications --timeout 2m)"}}}};
  return command;
}

const cli::CommandDeclaration<WatchOptions>& watch_attention_command() {
  // Declared the same way as the notifications command, but without a help-section entry.
  static const cli::CommandDeclaration<WatchOptions> command{"watch attention", watch_table(), parse_watch,
                                                            run_watch_attention,
      cli::CommandFacts{.listed = {{26, "watch.attention", "watch attention", "read",
        "tarn watch attention [--timeout 2m] [--last-event-id ID]",
        "Stream attention events as NDJSON"}}}};
  return command;
}

// Returns an error in every case: the usage line for a bare `watch`, otherwise the unknown name
// quoted.
Error watch_other(cli::App&, const ContextPtr&, const std::vector<std::string>& words) {
  if (words.empty()) {
    return Error::plain("usage: tarn watch notifications|attention [--timeout 2m] [--last-event-id ID]");
  }
  return Error::plain("unknown stream " + quote(words[0]));
}
}  // namespace tarn::commands
