#include "program/entry.h"

#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "program/dispatch.h"
#include "program/exit_status.h"
#include "cli/interrupts.h"
#include "charts/script_engine.h"
#include "client/curl_transport.h"
#include "commands/diagnostics/watchdog.h"
#include "credentials/secret_service.h"
#include "credentials/system_store.h"
#include "util/clock.h"
#include "util/environment.h"
#include "util/progress.h"
#include "util/url_opener.h"
#include "util/writer.h"

namespace tarn::program {

int entry(int argc, char** argv, const std::string& default_host) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // First of all, so that nothing of a "diagnostics get" run escapes it.
  commands::DiagnosticWatchdog watchdog = commands::diagnostic_invocation_watchdog(words);
  ContextPtr ctx = Context::background();
  cli::cancel_on_interrupt(ctx);

  // The real collaborators of the run, all built here.
  SystemEnvironment env;
  const Clock& clock = system_clock();
  FdWriter out(1);
  FdWriter err(2);
  credentials::SecretServiceKeyring keyring(ctx, env);
  credentials::SystemCredentialStore store(env, clock, keyring);
  // Only on a terminal: pipes and files get exactly the documents.
  std::unique_ptr<Progress> progress = progress_on(2, err);
  // One HTTP client for the run; it connects on first use only.
  client::CurlOptions curl_options = client::curl_options_from_environment(env);
  curl_options.progress = progress.get();
  client::CurlTransport curl(curl_options);
  DesktopUrlOpener desktop;
  RunSettings settings;
  settings.default_host = default_host;
  settings.identity_api_host = TARN_IDENTITY_API_HOST;
  settings.transport = &curl;
  settings.clock = &clock;
  settings.opener = &desktop;
  settings.open_chart_engine = [] { return charts::module_engine(); };
  settings.progress = progress.get();
  Error error = run(ctx, words, out, err, &store, env, settings);
  if (!error || error.is(ErrorKind::HelpRequested)) {
    watchdog.stop();
    return 0;
  }

  CommandError reported = reported_error(error);
  (void)err.write(error_envelope(reported));
  return exit_status(reported);
}

}  // namespace tarn::program
