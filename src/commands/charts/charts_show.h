// `tarn charts show <chart-id> [chart flags]`: the chart that `charts get`
// computes, drawn in the terminal itself (kitty graphics, iTerm2 inline
// images or sixel, whichever the terminal understands, else Unicode blocks
// in colour), fitted to the terminal's size. Off a terminal it writes the
// chart document, as `charts get` does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/charts/chart_options.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// `words` are those after "charts show". TARN_GRAPHICS (kitty, iterm, sixel,
// blocks) chooses the drawing instead of the terminal's answer, and draws
// off a terminal too (at COLUMNS × LINES cells, else 80 × 24).
Error run_charts_show(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

// What the help and completion know of it: the chart options, described
// only (run_charts_show draws, rather than returning a document).
const cli::CommandDeclaration<ChartOptions>& charts_show_command();

// The line over the drawing, from a chart document: "Wishlist development ·
// my-game · 2026-12-11 to 2026-12-17". The service's words in it are made
// safe for the terminal as the human view makes them.
std::string chart_caption(std::string_view document);

}  // namespace tarn::commands
