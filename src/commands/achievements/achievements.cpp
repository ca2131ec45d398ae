#include "commands/achievements/achievements.h"

#include <algorithm>
#include <map>

#include "achievements/milestones.h"
#include "cli/output.h"
#include "cli/project_option.h"
#include "cli/project_resolution.h"
#include "json/fields.h"
#include "json/parse.h"
#include "util/query_string.h"
#include "util/try.h"

namespace tarn::commands {

namespace {

using achievements::Family;
using achievements::Milestone;

struct FamilyPaths {
  const char* value;
  const char* has_data;
};

FamilyPaths paths_of(Family family) {
  switch (family) {
    case Family::Wishlist: return {"wishlist.total.total", "wishlist.total.has_data"};
    case Family::SteamStoreVisits: return {"steamStore.lifetime_visits", "steamStore.has_data"};
    case Family::SocialViews: return {"socials.first_party_views.total", "socials.first_party_views.has_data"};
  }
  return {"", ""};
}

// The value at a dotted path, null when the path leads nowhere.
json::Value at_path(const json::Value& root, const char* path) {
  auto found = cli::select_fields(root, path);
  return found ? std::move(*found) : json::Value(nullptr);
}

// Unlocks the service has recorded, by milestone identifier; a later entry
// for the same milestone replaces an earlier one.
std::map<std::string, json::Value> recorded_unlocks(const json::Value& overview) {
  std::map<std::string, json::Value> out;
  json::Value unlocks = at_path(overview, "achievements.unlocks");
  if (!unlocks.is_array()) return out;
  for (const json::Value& entry : unlocks.as_array()) {
    const json::Value* id = entry.find("milestone_id");
    if (!entry.is_object() || id == nullptr || !id->is_string()) continue;
    const json::Value* at = entry.find("unlocked_at");
    out[std::string(id->as_string())] = at == nullptr ? json::Value(nullptr) : *at;
  }
  return out;
}

json::Value project_milestone(const Milestone& m, const json::Value& overview,
                              const std::map<std::string, json::Value>& unlocks) {
  FamilyPaths paths = paths_of(m.family);
  json::Value current = at_path(overview, paths.value);
  bool measured = current.is_number();
  json::Value has_data = at_path(overview, paths.has_data);
  if (has_data.is_bool() && !has_data.as_bool()) {
    measured = false;
    current = nullptr;
  }
  double value = measured ? current.as_number() : 0;
  auto unlock = unlocks.find(m.id);
  const char* state = "locked";
  if (unlock != unlocks.end()) {
    state = "unlocked";  // the service's record wins over the numbers
  } else if (!measured) {
    state = "unknown";
  } else if (value >= static_cast<double>(m.threshold)) {
    state = "unlocked";
  } else if (value > 0) {
    state = "in_progress";
  }
  json::Value progress = measured ? json::Value(std::clamp(value / static_cast<double>(m.threshold), 0.0, 1.0))
                                  : json::Value(nullptr);
  return json::Object{{"id", m.id},
                      {"family", achievements::family_name(m.family)},
                      {"label", m.label},
                      {"target", m.threshold},
                      {"current", std::move(current)},
                      {"progress", std::move(progress)},
                      {"state", state},
                      {"unlocked_at", unlock == unlocks.end() ? json::Value(nullptr) : unlock->second},
                      {"source_field", paths.value}};
}

}  // namespace

json::Value achievements_list_document() {
  json::Array milestones;
  for (const Milestone& m : achievements::registry()) {
    milestones.push_back(json::Object{{"id", m.id},
                                      {"family", achievements::family_name(m.family)},
                                      {"label", m.label},
                                      {"target", m.threshold}});
  }
  return json::Object{{"contract", "tarn.achievements.v1"}, {"milestones", std::move(milestones)}};
}

json::Value achievements_project_document(const std::string& project, const json::Value& overview) {
  auto unlocks = recorded_unlocks(overview);
  json::Array milestones;
  for (const Milestone& m : achievements::registry()) milestones.push_back(project_milestone(m, overview, unlocks));
  return json::Object{{"contract", "tarn.achievements.v1"},
                      {"project", project},
                      {"milestones", std::move(milestones)},
                      {"source", overview}};
}

namespace {

Result<AchievementsListOptions> parse_achievements_list(cli::App&, const std::vector<std::string>&) {
  // Words after "list" are ignored.
  return AchievementsListOptions{};
}

cli::CommandResult run_achievements_list(cli::App&, const ContextPtr&, const AchievementsListOptions&) {
  return cli::CommandOutput::of_document(achievements_list_document());
}

cli::OptionTable<AchievementsOptions> achievements_get_table() {
  using cli::OptionType;
  return {
      {cli::project_option(),
       [](AchievementsOptions& o) -> std::string& { return o.project; }},
      {{.name = "json", .type = OptionType::Switch, .help = "JSON output", .default_text = "true",
        .command_line_only = true},
       [](AchievementsOptions& o) -> bool& { return o.json; }},
  };
}

// Words after the options are ignored.
Result<AchievementsOptions> parse_achievements_get(cli::App& app, const std::vector<std::string>& words) {
  std::vector<std::string> ignored;
  return cli::parse_options(achievements_get_command().options, achievements_get_command().phrase, words, app.err,
                            &ignored);
}

cli::CommandResult run_achievements_get(cli::App& app, const ContextPtr& ctx, const AchievementsOptions& options) {
  TRY_ASSIGN(auto project, resolve_project(app, options.project));
  TRY_ASSIGN(auto body, app.client->request_json(ctx, "GET", "/api/dashboard/overview?" + encode_query({{"product", project}})));
  TRY_ASSIGN(auto overview, json::parse(body));
  if (auto err = json::expect_object(overview, "dashboardOverview")) return err;
  return cli::CommandOutput::of_document(achievements_project_document(project, overview));
}

}  // namespace

const cli::CommandDeclaration<AchievementsListOptions>& achievements_list_command() {
  static const cli::CommandDeclaration<AchievementsListOptions> command{"achievements list", {}, parse_achievements_list, run_achievements_list,
      cli::CommandFacts{.listed = {{6, "achievements.list", "achievements list", "read",
        "tarn achievements list",
        "List all Tarn milestone thresholds from the canonical registry"}}}};
  return command;
}

const cli::CommandDeclaration<AchievementsOptions>& achievements_get_command() {
  static const cli::CommandDeclaration<AchievementsOptions> command{"achievements get", achievements_get_table(), parse_achievements_get, run_achievements_get,
      cli::CommandFacts{.listed = {{7, "achievements.get", "achievements get", "read",
        "tarn achievements get --project ID",
        "Inspect durable unlocks and current progress"}},
       .tool = cli::ToolFacts{.name = "achievements",
                         .title = "Achievements",
                         .description = "Milestone unlocks and current progress.",
                         .toolset = "data",
                         .position = 12,
                         .output_schema = [] { return cli::contract_schema("tarn.achievements.v1", {{"project", "string"}, {"milestones", "array"}, {"source", "object"}}); },
                         .caps = cli::RowCaps{{"milestones", "source.achievements.unlocks"}, 20, 500}}}};
  return command;
}

Error achievements_usage(cli::App&, const ContextPtr&, const std::vector<std::string>&) { return Error::plain("usage: tarn achievements list|get [--project ID]"); }

}  // namespace tarn::commands
