// The words after a row's words of the command table, run as the command
// line runs them: the tests of a group of commands (a handler's usage, its
// word for each command) go through the same table as the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/app.h"
#include "program/builtin_commands.h"
#include "program/dispatch.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::testing {

inline Error run_group(cli::App& app, const ContextPtr& ctx, std::string_view row_words,
                       const std::vector<std::string>& rest) {
  for (const cli::BuiltinCommand& row : program::builtin_commands()) {
    if (row.words == row_words) return program::run_row(app, ctx, row, rest);
  }
  return Error::plain("no row of the command table has the words " + std::string(row_words));
}


// Each group's row, by the name its tests give it.
inline Error run_wishlists(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "wishlists", words);
}
inline Error run_steam(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "steam", words);
}
inline Error run_socials(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "socials", words);
}
inline Error run_radar(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "radar", words);
}
inline Error run_timeline(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "timeline", words);
}
inline Error run_data(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "data", words);
}
inline Error run_reddit(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "reddit", words);
}
inline Error run_achievements(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "achievements", words);
}
inline Error run_jobs(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "jobs", words);
}
inline Error run_visuals(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "visuals", words);
}
inline Error run_diagnostics(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "diagnostics", words);
}
inline Error run_watch(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "watch", words);
}
inline Error run_mcp(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "mcp", words);
}
inline Error run_organizations(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "organizations", words);
}
inline Error run_projects(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "projects", words);
}
inline Error run_briefing(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "context", words);
}
inline Error run_wishlist_summary(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "wishlists summary", words);
}
inline Error run_auth(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words) {
  return run_group(app, ctx, "auth", words);
}

}  // namespace tarn::testing
