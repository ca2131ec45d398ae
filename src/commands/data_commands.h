// The built-in read commands: `wishlists history|geography`, `steam
// traffic`, `socials recent`, `radar mentions`, `timeline`, `data status`
// and `reddit summary`. Each resolves the project and the date range, asks
// the service, and writes the answer inside the data envelope.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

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
