// How `tarn mcp` was started: which tools it offers and which calls it lets
// through.
#pragma once

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_declaration.h"
#include "util/duration.h"
#include "util/error.h"
#include "util/writer.h"

namespace tarn::mcp {

// The groups of tools --toolsets picks from.
inline constexpr std::string_view kToolsets[] = {"context", "data", "charts", "jobs", "catalog"};

struct ServerOptions {
  bool allow_writes = false;    // catalog operations that change state
  bool allow_external = false;  // ... and those that publish or send beyond the account
  std::string toolset_list;  // --toolsets as given: comma-separated groups, "all" for every one
  std::set<std::string> toolsets{std::begin(kToolsets), std::end(kToolsets)};  // from toolset_list
  bool http = false;  // Streamable HTTP on a loopback address instead of standard input and output
  long long port = 0;  // ... on this port; 0: a free one the system picks
  // How long a question to the person waits for an answer; an unanswered
  // one lapses, and its write is not performed.
  Duration confirm_timeout = std::chrono::minutes(5);

  bool offers(const std::string& toolset) const { return toolsets.count(toolset) > 0; }
};

// The options of `tarn mcp`.
const cli::OptionTable<ServerOptions>& server_option_table();

// Parses the words after "mcp"; usage and flag errors go to `err`.
Result<ServerOptions> parse_server_options(const std::vector<std::string>& words, Writer& err);

}  // namespace tarn::mcp
