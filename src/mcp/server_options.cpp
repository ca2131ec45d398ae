#include "mcp/server_options.h"

#include <algorithm>

#include "cli/flags.h"
#include "util/quote.h"
#include "util/strings.h"

namespace tarn::mcp {

Result<ServerOptions> parse_server_options(const std::vector<std::string>& words, Writer& err) {
  ServerOptions options;
  std::string toolsets;
  cli::FlagSet flags("mcp");
  flags.add_bool("allow-writes", &options.allow_writes, false, "Let catalog calls change state");
  flags.add_bool("allow-external", &options.allow_external, false,
                 "Also let calls publish or send beyond the account (needs --allow-writes)");
  flags.add_string("toolsets", &toolsets, "", "Comma-separated tool groups: context,data,charts,jobs,catalog");
  long long port = 0;
  flags.add_bool("http", &options.http, false,
                 "Serve Streamable HTTP on 127.0.0.1 (a secret printed at start guards it) instead of stdio");
  flags.add_int("port", &port, 0, "Port of --http (default: a free one, printed at start)");
  if (auto e = flags.parse(words, err)) return e;
  if (!flags.args().empty()) {
    return Error::plain("usage: tarn mcp [--allow-writes] [--allow-external] [--toolsets LIST] [--http [--port N]]");
  }
  if (flags.was_set("port") && !options.http) return Error::plain("--port needs --http");
  if (port < 0 || port > 65535) return Error::plain("--port must be 0 to 65535");
  options.port = static_cast<int>(port);
  if (options.allow_external && !options.allow_writes) {
    return Error::plain("--allow-external needs --allow-writes as well");
  }
  if (flags.was_set("toolsets")) {
    options.toolsets.clear();
    for (const std::string& part : split(toolsets, ",")) {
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
