#include "cli/dispatch.h"

#include <optional>

#include "build_settings.h"
#include "catalog/catalog.h"
#include "catalog/names.h"
#include "cli/app.h"
#include "cli/command_label.h"
#include "cli/help.h"
#include "client/curl_transport.h"
#include "commands/auth.h"
#include "commands/jobs.h"
#include "commands/run_operation.h"
#include "commands/watch.h"
#include "config/host.h"
#include "config/local_config.h"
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
  const std::string& first = words[0];
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // The order of the tests decides which handler runs: dedicated commands
  // first (they shadow catalog operations of the same words), then the
  // longest catalog prefix, then the remaining dedicated commands (which
  // the catalog shadows).

  // Step d: the built-in usage operation; it handles its own --help.
  if (first == "usage") return commands::run_operation(app, ctx, rest, commands::usage_operation());
  // Step h.
  if (first == "jobs") return commands::run_jobs(app, ctx, rest);
  // Step m4.
  if (first == "watch") return commands::run_watch(app, ctx, rest);
  // Step m5: the built-in capabilities operation.
  if (first == "capabilities") return commands::run_operation(app, ctx, rest, commands::capabilities_operation());
  // Step n: the longest prefix of the words that names a catalog operation.
  if (auto found = find_catalog_prefix(words)) {
    std::vector<std::string> options(words.begin() + static_cast<long>(found->words), words.end());
    return commands::run_operation(app, ctx, options, found->operation);
  }
  // Step o: after the catalog prefix, so catalog operations under "auth" win.
  if (first == "auth") return commands::run_auth(app, ctx, rest);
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
