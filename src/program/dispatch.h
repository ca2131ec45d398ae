// The dispatcher: loads the configuration, selects the host, builds the
// run's client and App, and hands the words to the first row of the command
// table that claims them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/builtin_command.h"
#include "client/transport.h"
#include "credentials/store.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/environment.h"
#include "util/error.h"
#include "util/url_opener.h"
#include "util/progress.h"
#include "util/writer.h"

namespace tarn::program {

// What a run is handed from outside: the entry hands the real collaborators,
// a test its fakes. None defaults to a real one; a run without a transport
// or a clock fails at once.
struct RunSettings {
  std::string default_host;       // the built-in service host
  std::string identity_api_host;  // the identity provider's API host
  client::Transport* transport = nullptr;  // HTTP for the run
  const Clock* clock = nullptr;  // "today", timestamps and token expiry of the run
  UrlOpener* opener = nullptr;   // the browser of sign-in; sign-in fails without one
  cli::ChartEngineOpener open_chart_engine = cli::no_chart_engine;  // charting fails without one
  Progress* progress = nullptr;  // the status line of long work; null for none
  // When set, a run that fails on a mistyped command, option or chart id
  // leaves here what was probably meant (corrections.h); `error_output` is
  // what the run wrote to standard error, whose usage lists the options.
  std::vector<std::string>* corrections = nullptr;
  const std::string* error_output = nullptr;
  bool output_to_terminal = false;  // standard output is a terminal
};

Error run(const ContextPtr& ctx, const std::vector<std::string>& words, Writer& out, Writer& err,
          credentials::CredentialStore* store, const Environment& env, const RunSettings& settings);

// Runs what `row` claimed (`rest`: the words after the row's words): the
// command of the group named by the word after them (the row's own command
// when its phrase is the row's words), else the row's handler.
Error run_row(cli::App& app, const ContextPtr& ctx, const cli::BuiltinCommand& row,
              const std::vector<std::string>& rest);

// Hands `words` (global options taken out) to the first row of the App's
// command table that claims them.
Error dispatch(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

// What to do with the App of a run in place of the command table: gets the
// words left once the global options are taken out.
using AppWork = std::function<Error(cli::App& app, const std::vector<std::string>& words)>;

// Builds the App of a run exactly as `run` does (configuration, host,
// client, command label from `words`) and hands it to `work`.
Error run_with_app(const std::vector<std::string>& words, Writer& out, Writer& err,
                   credentials::CredentialStore* store, const Environment& env, const RunSettings& settings,
                   const AppWork& work);

}  // namespace tarn::program
