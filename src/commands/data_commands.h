// The built-in read commands: `wishlists history|geography`, `steam
// traffic`, `socials recent`, `radar mentions`, `timeline`, `data status`
// and `reddit summary`. Each resolves the project and the date range, asks
// the service, and writes the answer inside the data envelope.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/option_declaration.h"
#include "commands/date_range.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// The options of each data command, declared once (cli/option_declaration.h):
// the command line's parser and usage, and the agent server's tools, read
// these tables.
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

const cli::OptionTable<WishlistsOptions>& wishlists_options();
const cli::OptionTable<RangedOptions>& ranged_options();
const cli::OptionTable<SocialsOptions>& socials_options();
const cli::OptionTable<RadarOptions>& radar_options();
const cli::OptionTable<ProjectOptions>& project_options();

// Each takes the words after the command's first word. The clock gives
// "today" for --days and the time of the envelope.
Error run_wishlists(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_steam(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_socials(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_radar(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_data(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);
Error run_reddit(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
