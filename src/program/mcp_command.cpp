#include "program/mcp_command.h"

#include <unistd.h>

#include <memory>

#include "client/command_error.h"
#include "client/curl_transport.h"
#include "client/transport_pool.h"
#include "credentials/secret_service.h"
#include "credentials/system_store.h"
#include "mcp/captured_output.h"
#include "mcp/http_guard.h"
#include "mcp/http_transport.h"
#include "mcp/server.h"
#include "program/dispatch.h"
#include "tarn_version.h"
#include "util/random.h"

namespace tarn::program {

namespace {

mcp::CliOutcome outcome_of(const Error& error, mcp::CapturedOutput& out, const StringWriter& err) {
  mcp::CliOutcome outcome;
  if (error && !error.is(ErrorKind::HelpRequested)) outcome = mcp::failed_outcome(reported_error(error));
  outcome.document = out.take_document();
  if (!outcome.document) outcome.out = out.text();
  outcome.err = err.text();
  return outcome;
}

Result<mcp::ServerOptions> parse_mcp(cli::App& app, const std::vector<std::string>& words) {
  return mcp::parse_server_options(words, app.err);
}

cli::CommandResult serve_mcp(cli::App& app, const ContextPtr& ctx, const mcp::ServerOptions& options) {
  // Nobody watches the keyring for an agent host: never wait on a prompt.
  credentials::SecretServiceTiming timing;
  timing.prompts = false;
  credentials::SecretServiceKeyring keyring(ctx, app.env, timing);
  credentials::SystemCredentialStore store(app.env, app.clock, keyring);

  // Each call is a run of the dispatcher on the host this server selected,
  // with this run's collaborators; no status line, since standard error is
  // the host's log.
  RunSettings settings;
  settings.default_host = app.default_host;
  settings.identity_api_host = app.client->identity_api_host;
  settings.clock = &app.clock;
  settings.opener = app.opener;
  settings.open_chart_engine = app.open_chart_engine;
  const std::string host = app.host;
  // A transport of its own for each call in flight, so that a slow read or
  // a waiting job holds up no other call; connections are kept for the next.
  const client::CurlOptions curl_options = client::curl_options_from_environment(app.env);
  client::TransportPool transports(
      [curl_options] { return std::make_unique<client::CurlTransport>(curl_options); });

  // One call as a run of its own on this server's host, with a transport
  // from the pool and its output captured.
  auto call = [&store, &app, &transports, settings, host](std::vector<std::string> call_words, const AppWork& work) {
    call_words.push_back("--host");
    call_words.push_back(host);
    client::TransportPool::Lease transport = transports.borrow();
    RunSettings call_settings = settings;
    call_settings.transport = transport.get();
    mcp::CapturedOutput out;
    StringWriter err;
    Error error = program::run_with_app(call_words, out, err, &store, app.env, call_settings, work);
    return outcome_of(error, out, err);
  };
  mcp::AppRunner run_app = [&call](const std::vector<std::string>& label_words, const mcp::AppWork& work) {
    return call(label_words, [&work](cli::App& call_app, const std::vector<std::string>&) { return work(call_app); });
  };

  const bool http = options.http;
  const int port = static_cast<int>(options.port);
  mcp::Server server(options, app.commands, std::move(run_app), app.out, TARN_VERSION, ctx);
  if (!http) {
    // Answers go out as they are ready, each a line of its own.
    if (auto e = server.serve(STDIN_FILENO)) return e;
    return cli::CommandOutput{};
  }
  // A secret of this start: only who reads this process's standard error can connect.
  const std::string secret = random_hex(32);
  mcp::HttpTransport transport(server, secret, ctx);
  if (auto e = transport.listen(port)) return e;
  const std::string address = "http://127.0.0.1:" + std::to_string(transport.port()) + std::string(mcp::kEndpointPath);
  if (auto e = app.err.write("tarn mcp: serving " + address + "; send \"Authorization: Bearer " + secret +
                             "\" with each request, or use the address " + address + "/" + secret + "\n")) {
    return e;
  }
  if (auto e = transport.serve()) return e;
  return cli::CommandOutput{};
}

}  // namespace

const cli::CommandDeclaration<mcp::ServerOptions>& mcp_command() {
  static const cli::CommandDeclaration<mcp::ServerOptions> command{"mcp", mcp::server_option_table(), parse_mcp,
                                                                   serve_mcp};
  return command;
}

}  // namespace tarn::program
