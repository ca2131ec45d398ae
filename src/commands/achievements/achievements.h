// `tarn achievements list|get`: the milestone registry, and for one project
// which milestones are unlocked and how far the others are.
#pragma once

#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_declaration.h"
#include "json/value.h"
#include "util/context.h"
#include "util/error.h"

namespace tarn::commands {

// Every milestone of the registry, without a request.
json::Value achievements_list_document();

// The project's milestones computed from its dashboard overview; the
// overview itself goes along as "source".
json::Value achievements_project_document(const std::string& project, const json::Value& overview);

struct AchievementsListOptions {};
struct AchievementsOptions {
  std::string project;
  bool json = true;  // accepted for symmetry with other commands; no effect
};

const cli::CommandDeclaration<AchievementsListOptions>& achievements_list_command();
const cli::CommandDeclaration<AchievementsOptions>& achievements_get_command();

// The command table's handler.
// "achievements" with a word that names none of its commands.
Error achievements_usage(cli::App& app, const ContextPtr& ctx, const std::vector<std::string>& words);

}  // namespace tarn::commands
