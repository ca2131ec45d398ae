#include "program/entry.h"

#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "program/corrections.h"
#include "program/dispatch.h"
#include "program/exit_status.h"
#include "program/human_view.h"
#include "cli/interrupts.h"
#include "charts/script_engine.h"
#include "client/curl_on_first_use.h"
#include "commands/diagnostics/watchdog.h"
#include "config/local_config.h"
#include "credentials/secret_service.h"
#include "credentials/system_store.h"
#include "terminal/terminal.h"
#include "util/clock.h"
#include "util/environment.h"
#include "util/progress.h"
#include "util/url_opener.h"
#include "util/writer.h"
#include "view/error_view.h"

namespace tarn::program {

namespace {

// How a failure reaches a person at a terminal: in the human view a
// sentence and the next step; otherwise the envelope, with what was
// probably meant after it.
std::string failure_text(const CommandError& reported, bool human, bool colour,
                         const std::vector<std::string>& corrections) {
  if (!human) return error_envelope(reported) + view::did_you_mean(corrections);
  view::FailureFacts facts{reported.code, reported.message, reported.http_status, reported.retryable, corrections};
  return view::render_failure(facts, view::Style(colour));
}

}  // namespace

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
  // One HTTP client for the run, made and connected on first use only.
  client::CurlOnFirstUse curl(env, progress.get());
  DesktopUrlOpener desktop;
  RunSettings settings;
  settings.default_host = default_host;
  settings.identity_api_host = TARN_IDENTITY_API_HOST;
  settings.transport = &curl;
  settings.clock = &clock;
  settings.opener = &desktop;
  settings.open_chart_engine = [] { return charts::module_engine(); };
  settings.progress = progress.get();

  // The person at a terminal: the human view when asked for and standard
  // output is a terminal; corrections when standard error is one.
  const bool err_on_terminal = terminal::is_terminal(2);
  settings.output_to_terminal = terminal::is_terminal(1);
  auto view_option = extract_view_option(words);
  bool human = false;
  if (view_option) {
    words = std::move(view_option->words);
    human = terminal::is_terminal(1) &&
            human_view_requested(view_option->human, env, [&env]() -> std::optional<config::LocalConfig> {
              auto config = config::load_local_config(env);
              return config ? std::optional(std::move(*config)) : std::nullopt;
            });
  }
  RecordingWriter recorded_err(err);
  std::vector<std::string> corrections;
  if (err_on_terminal) {
    settings.corrections = &corrections;
    settings.error_output = &recorded_err.recorded();
  }
  StringWriter collected;
  const bool collect = human && view_collects_output(words);

  Error error = view_option ? run(ctx, words, collect ? static_cast<Writer&>(collected) : out,
                                  err_on_terminal ? static_cast<Writer&>(recorded_err) : err, &store, env, settings)
                            : view_option.error();
  if (collect && !collected.text().empty()) {
    // What a failed command wrote before it failed is shown as it is.
    (void)(error ? out.write(collected.text()) : show_in_view(collected.text(), 1, env, out));
  }
  if (!error || error.is(ErrorKind::HelpRequested)) {
    watchdog.stop();
    return 0;
  }

  CommandError reported = command_line_error(error);
  if (err_on_terminal) {
    (void)err.write(failure_text(reported, human, terminal::colour_wanted(env), corrections));
  } else {
    (void)err.write(error_envelope(reported));
  }
  return exit_status(reported);
}

}  // namespace tarn::program
