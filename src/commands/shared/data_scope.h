// What the data commands share: the --project and date-range options each
// begins with, the project and dates one run resolves them to, and the
// request whose answer goes into the data envelope.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "cli/command_output.h"
#include "cli/option_declaration.h"
#include "cli/project_option.h"
#include "commands/shared/date_range.h"
#include "util/context.h"
#include "util/error.h"
#include "util/query_string.h"

namespace tarn::commands {

struct RangedOptions {  // steam traffic, timeline
  std::string project;
  RangeFlags range;
};
struct ProjectOptions {  // data status, reddit summary
  std::string project;
};

// --project, declared for the `project` field of a command's options.
template <class Options>
cli::OptionTable<Options> project_table() {
  return {{cli::project_option(), [](Options& o) -> std::string& { return o.project; }}};
}

// --project, --from, --to, --days and (when asked) --granularity.
template <class Options>
cli::OptionTable<Options> ranged_table(bool with_granularity) {
  cli::OptionTable<Options> table = project_table<Options>();
  declare_range_options<Options, &Options::range>(table, with_granularity);
  return table;
}

// The project and dates of one command, resolved in this order so that
// the project error comes before any range error.
struct Scope {
  std::string project;
  DateRange range;
};

// `range` may be null for commands without dates.
Result<Scope> resolve_scope(const cli::App& app, const std::string& project_flag, const RangeFlags* range);

// product, start_date and end_date of `scope`.
QueryParams ranged_query(const Scope& scope);

// GET `route`?`query`, its answer inside the data envelope labelled `label`.
cli::CommandResult get_envelope(cli::App& app, const ContextPtr& ctx, std::string_view label, const Scope& scope,
                                const std::string& route, const QueryParams& query);

// The words after the first: what a group's word is followed by.
std::vector<std::string> after_first(const std::vector<std::string>& words);

}  // namespace tarn::commands
