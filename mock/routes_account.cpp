// The organizations of the signed-in user and the agent context documents
// (one per topic) that `tarn organizations` and `tarn context` read.
#include <cmath>

#include "data_scope.h"
#include "routes.h"
#include "util/calendar_date.h"

namespace tarn::mock {

namespace {

using date::days;
using date::sys_days;
using json::Array;
using json::Object;
using json::Value;

// Lists every organization in the fixture, not only the session's. current_organization_id is the
// session's organization, or null when state.organization gives no object for it. Each fixture
// organization needs id, name, workos_organization_id, member_status and a projects array; the
// array's length becomes project_count.
void organizations(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto session = state.require_session(req, res);
  if (!session) return;
  Value current = state.organization(session->organization_id);
  Array list;
  for (const Value& org : state.fixture().find("organizations")->as_array()) {
    list.push_back(Object::record({{"organization_id", *org.find("id")},
                                   {"name", *org.find("name")},
                                   {"workos_organization_id", *org.find("workos_organization_id")},
                                   {"member_status", *org.find("member_status")},
                                   {"project_count", static_cast<double>(org.find("projects")->as_array().size())}}));
  }
  reply_json(res, 200,
             Object::record({{"organizations", std::move(list)},
                             {"current_organization_id", current.is_object() ? *current.find("id") : Value(nullptr)}}));
}

// Totals for the seven days before scope.today, filled by trailing_week.
struct Week {
  double additions = 0;
  double deletions = 0;
  int observed = 0;
};

// Covers today minus 1 through today minus 7, so today itself is never counted. observed is the
// number of those days that day_figures flags as observed, from 0 to 7.
Week trailing_week(const ProjectScope& scope) {
  Week w;
  for (int back = 1; back <= 7; ++back) {
    DayFigures f = day_figures(*scope.game, scope.today - days{back}, scope.today);
    w.additions += f.total;
    w.deletions += f.deletes;
    w.observed += f.observed ? 1 : 0;
  }
  return w;
}

Value project_header(const ProjectScope& scope) {
  return Object::record({{"id", *scope.project.find("id")},
                         {"slug", *scope.project.find("slug")},
                         {"display_name", *scope.project.find("display_name")}});
}

// Turns string literals into a JSON array of strings, in order.
Array strings(std::initializer_list<const char*> items) {
  Array out;
  for (const char* s : items) out.push_back(s);
  return out;
}

// topic must already be one of the five names that agent_context accepts; any other name falls
// through to the visuals body.
Value topic_body(const ProjectScope& scope, const std::string& topic) {
  const GameProfile& game = *scope.game;
  // The slug is spliced into each recommended command, so the commands name this project.
  std::string slug(scope.project.find("slug")->as_string());
  if (topic == "overview") {
    Week week = trailing_week(scope);
    return Object::record(
        {{"summary",
          Object::record({{"store_page_live_since", game.store_live},
                          {"wishlist_additions_last_7_days", week.additions},
                          {"wishlist_deletions_last_7_days", week.deletions},
                          {"observed_days_last_7_days", week.observed},
                          {"reddit_ads_connected", game.reddit_ads}})},
         {"recommended_commands",
          Array{"tarn wishlists summary --project " + slug + " --period last-complete-week --compare previous",
                "tarn data status --project " + slug, "tarn achievements get --project " + slug}},
         {"notes", strings({"Wishlist days are UTC source days; the most recent days may not be observed yet.",
                            "Compare complete weeks only: check data.current.complete before drawing conclusions."})}});
  }
  if (topic == "analytics") {
    return Object::record(
        {{"metrics", Array{Object::record({{"id", "wishlists_metric_timeline_total"}, {"unit", "wishlists"},
                                           {"source", "/api/timeline"}}),
                           Object::record({{"id", "wishlists_metric_timeline_deletions"}, {"unit", "wishlists"},
                                           {"source", "/api/timeline"}}),
                           Object::record({{"id", "steam_store_visits"}, {"unit", "visits"},
                                           {"source", "/api/traffic/visits"}})}},
         {"freshness", Object::record({{"steam_wishlists_lag_days", game.data_lag_days},
                                       {"source_day_timezone", "UTC"}})},
         {"notes", strings({"Tracked additions come from UTM-tagged store links; untracked is the rest.",
                            "Geography shares are of additions in the requested period."})}});
  }
  if (topic == "publishing") {
    // A game without socials gets no channels and a cadence of 0.
    return Object::record(
        {{"channels", game.has_social ? strings({"youtube", "x", "tiktok", "instagram", "reddit", "discord"}) : Array{}},
         {"cadence_posts_per_week", game.has_social ? 4.5 : 0.0},
         {"notes", strings({"Drafts need approval in the dashboard before they publish.",
                            "Use tarn socials recent to see what went out last week."})}});
  }
  if (topic == "reddit") {
    return Object::record({{"ads_connected", game.reddit_ads},
                           {"notes", strings({"Reddit summary covers all loaded data, not a date range."})}});
  }
  // visuals
  return Object::record({{"pages", strings({"overview", "wishlists", "steam-store", "socials", "radar"})},
                         {"notes", strings({"Visual exports are rendered by the service; allow up to a minute."})}});
}

// Answers 400 for an unknown topic before building anything. The reply holds the header fields,
// then the members of the topic body.
void agent_context(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto scope = require_project(state, req, res);
  if (!scope) return;
  // A missing topic parameter reads as an empty string, which fails the check below with 400.
  std::string topic = req.get_param_value("topic");
  if (topic != "overview" && topic != "analytics" && topic != "publishing" && topic != "reddit" && topic != "visuals") {
    reply_error(res, 400, "invalid_input",
                "unknown topic \"" + topic + "\"; use overview, analytics, publishing, reddit or visuals");
    return;
  }
  Object out = Object::record({{"contract", "tarn.agent_context.v1"},
                               {"topic", topic},
                               {"generated_for", format_calendar_date(scope->today)},
                               {"organization", Object::record({{"id", *scope->organization.find("id")},
                                                                {"name", *scope->organization.find("name")}})},
                               {"project", project_header(*scope)}});
  Value body = topic_body(*scope, topic);
  // No topic body uses a header key, so the copied members only add to the header.
  for (const json::Member& m : body.as_object()) out.set(m.key(), m.value);
  reply_json(res, 200, out);
}

}  // namespace

// Both handlers capture state by reference, so state must outlive the router's use of these
// routes.
void register_account_routes(Router& router, MockState& state) {
  using httplib::Request;
  using httplib::Response;
  router.get("/api/cli/v1/organizations",
             [&state](const Request& req, Response& res, const std::smatch&) { organizations(state, req, res); });
  router.get("/api/cli/v1/agent-context",
             [&state](const Request& req, Response& res, const std::smatch&) { agent_context(state, req, res); });
}

}  // namespace tarn::mock
