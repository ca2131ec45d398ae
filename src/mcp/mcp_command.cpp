#include "mcp/mcp_command.h"

#include <unistd.h>

#include "cli/exit_status.h"
#include "credentials/secret_service.h"
#include "credentials/system_store.h"
#include "mcp/server.h"
#include "tarn_version.h"

namespace tarn::mcp {

Error run_mcp(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words,
              const cli::RunSettings& settings) {
  auto options = parse_server_options(words, app.err);
  if (!options) return options.error();

  // Nobody watches the keyring for an agent host: never wait on a prompt.
  credentials::SecretServiceTiming timing;
  timing.prompts = false;
  credentials::SecretServiceKeyring keyring(ctx, timing);
  credentials::SystemCredentialStore store(app.env, keyring);

  // Each call is a run of the dispatcher on the host this server selected.
  const std::string host = app.host;
  CliRunner run = [&store, &app, &settings, host](const ContextPtr& call_ctx, const std::vector<std::string>& words_in) {
    std::vector<std::string> command = words_in;
    command.push_back("--host");
    command.push_back(host);
    StringWriter out;
    StringWriter err;
    Error error = cli::run(call_ctx, command, out, err, &store, app.env, settings);
    CliOutcome outcome;
    outcome.out = out.text();
    outcome.err = err.text();
    if (error && !error.is(ErrorKind::HelpRequested)) {
      outcome = failed_outcome(cli::reported_error(error));
      outcome.err = err.text();
    }
    return outcome;
  };

  Server server(std::move(*options), std::move(run), app.out, TARN_VERSION, ctx);
  return server.serve(STDIN_FILENO);
}

}  // namespace tarn::mcp
