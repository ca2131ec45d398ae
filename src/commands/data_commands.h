// The built-in read commands: `wishlists history|geography`, `steam
// traffic`, `socials recent`, `radar mentions`, `timeline`, `data status`
// and `reddit summary`. Each resolves the project and the date range, asks
// the service, and returns the answer inside the data envelope.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/date_range.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

struct WishlistsOptions {
  std::string project;
  RangeFlags range;
  std::string group_by;
};
struct RangedOptions {  // steam traffic, timeline
  std::string project;
  RangeFlags range;
};
struct SocialsOptions {
  std::string project;
  RangeFlags range;
  std::string platform;
  std::string search;
  long long limit = 0;
};
struct RadarOptions {
  std::string project;
  RangeFlags range;
  std::string source;
  long long limit = 0;
};
struct ProjectOptions {  // data status, reddit summary
  std::string project;
};

const cli::CommandDeclaration<WishlistsOptions>& wishlists_history_command();
const cli::CommandDeclaration<WishlistsOptions>& wishlists_geography_command();
const cli::CommandDeclaration<RangedOptions>& steam_traffic_command();
const cli::CommandDeclaration<SocialsOptions>& socials_recent_command();
const cli::CommandDeclaration<RadarOptions>& radar_mentions_command();
const cli::CommandDeclaration<RangedOptions>& timeline_command();
const cli::CommandDeclaration<ProjectOptions>& data_status_command();
const cli::CommandDeclaration<ProjectOptions>& reddit_summary_command();

// The command table's handlers: each takes the words after the command's
// first word and runs the declared command they name.
Error run_wishlists(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_steam(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_socials(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_radar(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_data(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_reddit(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
