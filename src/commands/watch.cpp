/*
 * Parses `tarn watch` words into one of two stream paths, reads the timeout and resume-cursor
 * flags from the words after the stream name, and hands the request to the App's client. The
 * client writes the stream to the App's output under a deadline derived from the caller's context.
 */
#include "commands/watch.h"

#include <chrono>

#include "cli/flags.h"
#include "util/duration.h"
#include "util/quote.h"

namespace tarn::commands {

Error run_watch(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  if (words.empty()) {
    return Error::plain("usage: tarn watch notifications|attention [--timeout 2m] [--last-event-id ID]");
  }
  client::OperationRequest request;
  if (words[0] == "notifications") {
    request.path = "/api/notifications/stream";
  } else if (words[0] == "attention") {
    request.path = "/api/ui-attention/stream";
  } else {
    return Error::plain("unknown stream " + quote(words[0]));
  }

  Duration timeout{};
  std::string last_event_id;
  bool json_output = true;
  cli::FlagSet flags("watch");
  flags.add_duration("timeout", &timeout, std::chrono::minutes(2), "Maximum stream duration");
  flags.add_string("last-event-id", &last_event_id, "", "Resume cursor, where the server supports it");
  flags.add_bool("json", &json_output, true, "NDJSON output");
  // The first word already picked the stream, so only the remaining words are parsed as flags, and
  // parse errors go to the App's error writer.
  if (auto e = flags.parse(std::vector<std::string>(words.begin() + 1, words.end()), app.err)) return e;
  if (timeout <= Duration::zero()) return Error::plain("timeout must be positive");

  if (!last_event_id.empty()) request.headers.set("Last-Event-ID", last_event_id);
  ContextPtr deadline = Context::with_timeout(ctx, timeout);
  return app.client->stream(deadline, request, app.out);
}

}  // namespace tarn::commands
