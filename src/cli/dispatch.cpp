#include "cli/dispatch.h"

#include "build_settings.h"
#include "catalog/names.h"
#include "cli/app.h"
#include "cli/command_label.h"
#include "cli/help.h"
#include "client/curl_transport.h"
#include "commands/achievements.h"
#include "commands/agent_context.h"
#include "commands/auth.h"
#include "commands/data_commands.h"
#include "commands/organizations.h"
#include "commands/projects.h"
#include "commands/wishlist_summary.h"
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
  SystemClock system_clock;
  const Clock& clock = settings.clock != nullptr ? *settings.clock : system_clock;
  const std::string& first = words[0];
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // The order of the tests decides which handler runs: dedicated commands
  // first (they shadow catalog operations of the same words), then the
  // longest catalog prefix, then the remaining dedicated read commands
  // (which the catalog shadows).

  // Step a: context handles its own --help.
  if (first == "context") return commands::run_context(app, ctx, rest);
  // Step f: only these second words; "organizations <other>" falls through
  // to the catalog.
  if (first == "organizations" &&
      (rest.empty() || rest[0] == "list" || rest[0] == "current" || rest[0] == "use")) {
    return commands::run_organizations(app, ctx, rest);
  }
  // Step g.
  if (first == "achievements") return commands::run_achievements(app, ctx, rest);
  // Step k: always the dedicated summary, never a catalog operation.
  if (first == "wishlists" && rest.size() >= 1 && rest[0] == "summary") {
    return commands::run_wishlist_summary(app, ctx, std::vector<std::string>(rest.begin() + 1, rest.end()), clock);
  }
  // Step o: after the catalog prefix, so catalog operations under "auth" win.
  if (first == "auth") return commands::run_auth(app, ctx, rest);
  // Step p: the dedicated read commands, reached only by phrases the
  // catalog does not know.
  if (first == "data") return commands::run_data(app, ctx, rest, clock);
  if (first == "radar") return commands::run_radar(app, ctx, rest, clock);
  if (first == "steam") return commands::run_steam(app, ctx, rest, clock);
  if (first == "reddit") return commands::run_reddit(app, ctx, rest, clock);
  if (first == "socials") return commands::run_socials(app, ctx, rest, clock);
  if (first == "timeline") return commands::run_timeline(app, ctx, rest, clock);
  if (first == "wishlists") return commands::run_wishlists(app, ctx, rest, clock);
  // Step q.
  if (first == "projects") return commands::run_projects(app, ctx, rest);
  // Step r.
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
