// What every command handler receives: the run's host, configuration,
// credential store, service client, output streams, and the collaborators
// that reach outside the process (the clock, the browser, the chart engine).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "charts/script_engine.h"
#include "cli/builtin_command.h"
#include "client/api_client.h"
#include "config/local_config.h"
#include "credentials/store.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/environment.h"
#include "util/url_opener.h"
#include "util/writer.h"

namespace tarn::cli {

// Opens the chart engine; the real one loads the chart module.
using ChartEngineOpener = std::function<Result<const charts::Engine*>()>;

// The chart engine of a run that was given none: charting fails.
inline Result<const charts::Engine*> no_chart_engine() { return Error::plain("this run has no chart engine"); }

// Nothing here reaches outside the process unless it was handed in: the
// writers, the environment and the clock are required, and a missing store,
// client, browser or chart engine fails the command that needs it. The
// program builds the real ones in one place (program/entry.cpp).
struct App {
  std::string host;
  config::LocalConfig config;
  credentials::CredentialStore* store = nullptr;
  client::ApiClient* client = nullptr;
  Writer& out;
  Writer& err;
  const Environment& env;
  const Clock& clock;
  std::string default_host;  // the build's service host, used when none is configured
  UrlOpener* opener = nullptr;  // the desktop browser; sign-in fails without one
  ChartEngineOpener open_chart_engine = no_chart_engine;
  CommandTable commands;  // the built-in commands, for the commands that describe them
  // Standard output is a person's terminal: help is a page to read there,
  // while a pipe keeps the documents it always had.
  bool output_to_terminal = false;

  std::optional<Result<const charts::Engine*>> opened_chart_engine;  // kept by chart_engine()

  // The chart engine, opened on the first call.
  Result<const charts::Engine*> chart_engine() {
    if (!opened_chart_engine) opened_chart_engine = open_chart_engine();
    return *opened_chart_engine;
  }
};

}  // namespace tarn::cli
