// `tarn watch notifications|attention`: follows the service's notification
// or attention event stream for a bounded time, writing events as NDJSON.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "util/context.h"
#include "util/duration.h"
#include "util/error.h"

namespace tarn::commands {

struct WatchOptions {
  Duration timeout = std::chrono::minutes(2);  // the whole stream
  std::string last_event_id;
  bool json_output = true;  // the only output there is; taken for compatibility
};

// An event stream is written as each event arrives, not gathered into one
// value: these runs write to the App's output and return no output.
const cli::CommandDeclaration<WatchOptions>& watch_notifications_command();
const cli::CommandDeclaration<WatchOptions>& watch_attention_command();

// "watch" with no stream, or one it does not know.
Error watch_other(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
}  // namespace tarn::commands
