// `tarn visuals list|inspect|export`: dashboard pages and cards rendered as
// PNG images by the service, with a JSON receipt of what was rendered.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "client/http.h"
#include "commands/shared/date_range.h"
#include "json/value.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/error.h"
#include "util/query_string.h"
#include "util/writer.h"

namespace tarn::commands {

inline constexpr std::string_view kVisualsContract = "tarn.visuals.v1";
inline constexpr std::string_view kVisualMetadataHeader = "X-Tarn-Visual-Metadata";
// The service's rendering gets a little less than a command's two minutes.
inline constexpr std::chrono::seconds kVisualRenderDeadline{110};

inline constexpr const char* kVisualsUsage =
    "usage: tarn visuals list | inspect <page> | export <page> --target page|card:<id>|section:<id> --output image.png";

// The options record of `visuals inspect` and `visuals export`.
struct VisualOptions {
  std::string sub;   // "inspect" or "export", set by the command that runs
  std::string page;  // passed on unchecked
  std::string project;
  RangeFlags range;
  std::string target = "page";
  std::string output;
  std::string theme = "dark";
  long long width = 1440;
  long long scale = 1;
  std::string ad;
  std::string publication;
  std::string account;
  std::string view;
  std::string country;
  std::string scope = "project";
  long long table_limit = 100;
  long long table_offset = 0;
  std::vector<std::string> filters;
  std::vector<std::string> settings;
  std::vector<std::string> controls;
};

struct VisualsListOptions {};

// The declared defaults of --days and --width are those of most pages; the
// command line's parse takes those of the page it is given (a publishing
// page or the Reddit ad card looks at a single day, and at its own width).
const cli::CommandDeclaration<VisualsListOptions>& visuals_list_command();
const cli::CommandDeclaration<VisualOptions>& visuals_inspect_command();
const cli::CommandDeclaration<VisualOptions>& visuals_export_command();

// `words` are those after "visuals" and start with "inspect" or "export"
// and the page. The defaults of --days and --width follow the page. Only
// the kinds of the options are checked; their ranges are the service's.
Result<VisualOptions> parse_visual_options(const std::vector<std::string>& words, Writer& err);

// The render query: every option under its own name even when empty, each
// repeated option once per value, and inspect=1 for inspect.
QueryParams visual_query(const VisualOptions& options, const std::string& project, const DateRange& range);

// The JSON value that the metadata header carries (unpadded URL-safe
// Base64 of a JSON document), or null when it is absent or does not decode.
json::Value visual_metadata(const client::Headers& headers);

// The command table's handler: no words or "list" list the pages; the
// others name the command that runs.
// "visuals" with a word that names none of its commands.
Error visuals_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
