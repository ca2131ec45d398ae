// `tarn charts list|get|export`: the dashboard's charts computed locally by
// the chart scripts, from the service's chart payload, and written as a JSON
// document, SVG, PNG or an HTML page.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "charts/script_engine.h"
#include "cli/app.h"
#include "cli/command_declaration.h"
#include "commands/charts/chart_options.h"
#include "util/clock.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// The whole command, and the computation of one chart model within it.
inline constexpr std::chrono::seconds kChartsDeadline{120};
inline constexpr std::chrono::seconds kChartBuildDeadline{10};

struct ChartsListOptions {};

// Each command declared once; get and export share the chart options.
const cli::CommandDeclaration<ChartsListOptions>& charts_list_command();
const cli::CommandDeclaration<ChartOptions>& charts_get_command();
const cli::CommandDeclaration<ChartOptions>& charts_export_command();

// The command table's handler: `words` are those after "charts". Opens the
// chart engine on first use and reads the definitions once.
Error run_charts(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

// One chart as its JSON document and as a PNG, both rendered from one
// computation (one fetch of the service's payload, one run of the script).
struct ChartRenderings {
  std::string document;
  std::string png;
};
// `options` as decoded from a tool call (the chart id among them); their
// --format and --output are ignored. `note` hears of each step that follows
// ("rendering PNG").
Result<ChartRenderings> render_chart_document_and_png(cli::App& app, const ContextPtr& ctx,
                                                      const ChartOptions& options,
                                                      const std::function<void(const std::string&)>& note = nullptr);
// The same from the words of `charts get` after "charts": "get", the chart
// id and its options (a --format among them is ignored).
Result<ChartRenderings> render_chart_document_and_png(cli::App& app, const ContextPtr& ctx,
                                                      const std::vector<std::string>& words);

}  // namespace tarn::commands
