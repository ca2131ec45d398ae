#include "cli/dispatch.h"

#include "build_settings.h"
#include "catalog/names.h"
#include "cli/app.h"
#include "cli/command_label.h"
#include "cli/help.h"
#include "client/curl_transport.h"
#include "commands/auth.h"
#include "config/host.h"
#include "config/local_config.h"
#include "tarn_version.h"
#include "util/quote.h"
#include "util/random.h"
#include "util/strings.h"

namespace tarn::cli {

namespace {

Error dispatch(App& app, const ContextPtr& ctx, const std::vector<std::string>& words, const RunSettings& settings) {
  if (words.empty() || words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
    return app.out.write(help_text(settings.default_host));
  }
  const std::string& first = words[0];
  // Step o: after the catalog prefix, so catalog operations under "auth" win.
  if (first == "auth") return commands::run_auth(app, ctx, std::vector<std::string>(words.begin() + 1, words.end()));
  if (first == "version" || first == "--version") return app.out.write("tarn " TARN_VERSION "\n");
  return Error::plain("unknown command " + quote(first) + "; run `tarn help`");
}

}  // namespace

Error run(const ContextPtr& ctx, const std::vector<std::string>& words, Writer& out, Writer& err,
          credentials::CredentialStore* store, const Environment& env, const RunSettings& settings) {
  auto config = config::load_local_config(env);
  if (!config) return config.error();
  auto extracted = config::extract_host(words);
  if (!extracted) return extracted.error();
  auto host = config::normalize_host(
      first_non_empty({extracted->value, env.value("TARN_API_URL"), config->host, settings.default_host}),
      settings.default_host);
  if (!host) return host.error();

  // One HTTP client per run; it connects on first use only.
  client::CurlTransport curl;
  client::ApiClient client;
  client.invocation_id = new_uuid_v4();
  client.command = command_label(extracted->words, catalog::operation_names());
  client.host = *host;
  client.transport = settings.transport != nullptr ? settings.transport : &curl;
  client.store = store;
  client.env = &env;
  client.version = TARN_VERSION;
  client.identity_api_host = settings.identity_api_host;

  App app{*host, std::move(*config), store, &client, out, err, env};
  return dispatch(app, ctx, extracted->words, settings);
}

}  // namespace tarn::cli
