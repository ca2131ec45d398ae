#include "cli/dispatch.h"

#include <optional>

#include "build_settings.h"
#include "catalog/catalog.h"
#include "catalog/names.h"
#include "cli/app.h"
#include "cli/command_label.h"
#include "cli/help.h"
#include "client/curl_transport.h"
#include "commands/achievements.h"
#include "commands/agent_context.h"
#include "commands/agent_instructions.h"
#include "commands/auth.h"
#include "commands/charts.h"
#include "commands/command_listing.h"
#include "commands/completion.h"
#include "commands/diagnostics.h"
#include "commands/data_commands.h"
#include "commands/jobs.h"
#include "commands/organizations.h"
#include "commands/projects.h"
#include "commands/run_operation.h"
#include "commands/schema.h"
#include "commands/visuals.h"
#include "commands/watch.h"
#include "commands/wishlist_summary.h"
#include "commands/workflows.h"
#include "config/host.h"
#include "config/local_config.h"
#include "mcp/mcp_command.h"
#include "tarn_version.h"
#include "util/quote.h"
#include "util/random.h"
#include "util/strings.h"

namespace tarn::cli {

namespace {

struct CatalogPrefix {
  catalog::Operation operation;
  std::size_t words = 0;  // how many leading words name it
};

// For k from the number of words down to 1, skipping every k whose k-th
// word is an option, the first k words joined by blanks are looked up; the
// longest match wins. The build-time name table answers the lookups, so
// the catalog is derived only on a hit.
std::optional<CatalogPrefix> find_catalog_prefix(const std::vector<std::string>& words) {
  for (std::size_t k = words.size(); k >= 1; --k) {
    if (starts_with(words[k - 1], "--")) continue;
    std::string text = join(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(k)), " ");
    if (!catalog::find_operation_id(text)) continue;
    if (auto operation = catalog::Find(text)) return CatalogPrefix{std::move(*operation), k};
  }
  return std::nullopt;
}

Error dispatch(App& app, const ContextPtr& ctx, const std::vector<std::string>& words, const RunSettings& settings) {
  if (words.empty() || words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
    return app.out.write(help_text(settings.default_host));
  }
  SystemClock system_clock;
  const Clock& clock = settings.clock != nullptr ? *settings.clock : system_clock;
  const std::string& first = words[0];
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // The order decides which handler runs: dedicated commands shadow catalog
  // operations of the same words, the catalog shadows the dedicated read
  // commands after it. Steps are tested top to bottom; the first match wins.
  // The full order, each command joining at its place as it is built:
  //   a context, b diagnostics, c agent, d usage, e trailing --help,
  //   f organizations, g achievements, h jobs, i visuals, j charts,
  //   k wishlists summary, l schema, m1 workflows, m2 commands,
  //   m3 completion, m4 watch, m5 capabilities, n catalog prefix, o auth,
  //   p data read commands, q projects, r version, s unknown.

  // a: the project briefing (answers its own "--help").
  if (first == "context") return commands::run_context(app, ctx, rest);
  // b: bounded diagnostic capture (answers its own "--help").
  if (first == "diagnostics") return commands::run_diagnostics(app, ctx, rest, settings.default_host);
  // c: the agent bootstrap (answers its own "--help").
  if (first == "agent") return commands::run_agent(app, rest);
  // d: the built-in usage operation (answers its own "--help").
  if (first == "usage") return commands::run_operation(app, ctx, rest, commands::usage_operation());
  // e: a trailing "--help" or "-h" after command words, ahead of most commands.
  if (words.size() >= 2 && (words.back() == "--help" || words.back() == "-h")) {
    return commands::run_trailing_help(app, std::vector<std::string>(words.begin(), words.end() - 1));
  }
  // f: only alone or with these second words; "organizations <other>" falls
  // through to the catalog.
  if (first == "organizations" &&
      (rest.empty() || rest[0] == "list" || rest[0] == "current" || rest[0] == "use")) {
    return commands::run_organizations(app, ctx, rest);
  }
  // g: the milestone registry and a project's progress.
  if (first == "achievements") return commands::run_achievements(app, ctx, rest);
  // h: durable background jobs.
  if (first == "jobs") return commands::run_jobs(app, ctx, rest);
  // i: pages and cards rendered as images by the service.
  if (first == "visuals") return commands::run_visuals(app, ctx, rest, clock);
  // j: charts computed locally by the dashboard's chart scripts.
  if (first == "charts") return commands::run_charts(app, ctx, rest, clock);
  // k: always the dedicated summary, never a catalog operation.
  if (first == "wishlists" && rest.size() >= 1 && rest[0] == "summary") {
    return commands::run_wishlist_summary(app, ctx, std::vector<std::string>(rest.begin() + 1, rest.end()), clock);
  }
  // l: one command's description.
  if (first == "schema") return commands::run_schema(app, rest);
  // m1-m3: task recipes, the command listing and completion scripts.
  if (first == "workflows") return commands::run_workflows(app, rest);
  if (first == "commands") return commands::run_commands(app, rest);
  if (first == "completion") return commands::run_completion(app, rest);
  // m4: notification and attention streams.
  if (first == "watch") return commands::run_watch(app, ctx, rest);
  // m5: the built-in capabilities operation.
  if (first == "capabilities") return commands::run_operation(app, ctx, rest, commands::capabilities_operation());
  // m6: the agent protocol server; not a row of the listed command table.
  if (first == "mcp") return mcp::run_mcp(app, ctx, rest, settings);
  // n: the longest prefix of the words that names a catalog operation.
  if (auto found = find_catalog_prefix(words)) {
    std::vector<std::string> options(words.begin() + static_cast<long>(found->words), words.end());
    return commands::run_operation(app, ctx, options, found->operation);
  }
  // o: sign-in, after the catalog prefix so that catalog operations under
  // "auth" win.
  if (first == "auth") return commands::run_auth(app, ctx, rest);
  // p: the dedicated read commands, reached only by phrases the catalog
  // does not know.
  if (first == "data") return commands::run_data(app, ctx, rest, clock);
  if (first == "radar") return commands::run_radar(app, ctx, rest, clock);
  if (first == "steam") return commands::run_steam(app, ctx, rest, clock);
  if (first == "reddit") return commands::run_reddit(app, ctx, rest, clock);
  if (first == "socials") return commands::run_socials(app, ctx, rest, clock);
  if (first == "timeline") return commands::run_timeline(app, ctx, rest, clock);
  if (first == "wishlists") return commands::run_wishlists(app, ctx, rest, clock);
  // q: project selection.
  if (first == "projects") return commands::run_projects(app, ctx, rest);
  // r: the version; s: anything else.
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
