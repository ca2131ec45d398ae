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
  if (auto e = flags.parse(words, err)) return e;
  if (!flags.args().empty()) return Error::plain("usage: tarn mcp [--allow-writes] [--allow-external] [--toolsets LIST]");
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
