#include "mcp/server_options.h"

#include <algorithm>

#include "cli/flags.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::mcp {

const cli::OptionTable<ServerOptions>& server_option_table() {
  using cli::OptionType;
  static const cli::OptionTable<ServerOptions> table{
      {{"allow-writes", OptionType::Switch, "Let catalog calls change state"},
       [](ServerOptions& o) -> bool& { return o.allow_writes; }},
      {{"allow-external", OptionType::Switch,
        "Also let calls publish or send beyond the account (needs --allow-writes)"},
       [](ServerOptions& o) -> bool& { return o.allow_external; }},
      {{"toolsets", OptionType::Text, "Comma-separated tool groups: context,data,charts,jobs,catalog"},
       [](ServerOptions& o) -> std::string& { return o.toolset_list; }},
      {{"http", OptionType::Switch,
        "Serve Streamable HTTP on 127.0.0.1 (a secret printed at start guards it) instead of stdio"},
       [](ServerOptions& o) -> bool& { return o.http; }},
      {{"port", OptionType::Integer, "Port of --http (default: a free one, printed at start)", "0", {}, 0, 65535},
       [](ServerOptions& o) -> long long& { return o.port; }},
      {{"confirm-timeout", OptionType::Duration,
        "How long a write waits for the person to confirm it before it lapses unperformed", "5m"},
       [](ServerOptions& o) -> Duration& { return o.confirm_timeout; }},
  };
  return table;
}

Result<ServerOptions> parse_server_options(const std::vector<std::string>& words, Writer& err) {
  ServerOptions options;
  // Its own flag set rather than parse_options: an empty --toolsets is
  // refused, so whether it was given matters.
  cli::FlagSet flags("mcp");
  cli::declare_options(flags, server_option_table(), options);
  if (auto e = flags.parse(words, err)) return e;
  if (!flags.args().empty()) {
    return Error::plain(
        "usage: tarn mcp [--allow-writes] [--allow-external] [--toolsets LIST] [--http [--port N]] "
        "[--confirm-timeout DURATION]");
  }
  if (options.confirm_timeout <= Duration::zero()) return Error::plain("--confirm-timeout must be positive");
  if (flags.was_set("port") && !options.http) return Error::plain("--port needs --http");
  if (options.port < 0 || options.port > 65535) return Error::plain("--port must be 0 to 65535");
  if (options.allow_external && !options.allow_writes) {
    return Error::plain("--allow-external needs --allow-writes as well");
  }
  if (flags.was_set("toolsets")) {
    options.toolsets.clear();
    for (const std::string& part : split(options.toolset_list, ",")) {
      std::string name(trim(part));
      if (name.empty()) continue;
      if (name == "all") {
        options.toolsets.insert(std::begin(kToolsets), std::end(kToolsets));
        continue;
      }
      if (std::find(std::begin(kToolsets), std::end(kToolsets), name) == std::end(kToolsets)) {
        return Error::plain("unknown toolset " + quote(name) + "; choose from " + join(std::vector<std::string>(std::begin(kToolsets), std::end(kToolsets)), ", "));
      }
      options.toolsets.insert(name);
    }
    if (options.toolsets.empty()) return Error::plain("--toolsets names no toolset");
  }
  return options;
}

}  // namespace tarn::mcp
