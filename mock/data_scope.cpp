/*
 * Resolves what data routes need before answering. mock_today picks the pinned knob date or the
 * current UTC day, require_project checks the session and finds `product` among its organization's
 * projects, and require_period validates the date range. The require functions write their own
 * error answers, so a route can return as soon as one of them gives nothing.
 */
#include "data_scope.h"

#include <chrono>

#include "util/calendar_date.h"

namespace tarn::mock {

date::sys_days mock_today(const MockState& state) {
  // An unset or unparseable "today" knob falls through to the system clock.
  if (auto fixed = parse_calendar_date(state.knob_string("today", ""))) return *fixed;
  return date::floor<date::days>(std::chrono::system_clock::now());
}

std::optional<ProjectScope> require_project(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto session = state.require_session(req, res);
  if (!session) return std::nullopt;
  std::string product = req.get_param_value("product");
  if (product.empty()) {
    reply_error(res, 400, "invalid_input", "product is required");
    return std::nullopt;
  }
  json::Value org = state.organization(session->organization_id);
  if (org.is_object()) {
    for (const json::Value& p : org.find("projects")->as_array()) {
      // `product` may be either the slug or the id, for example "my-game" or "prj_mock_1".
      if (p.find("slug")->as_string() != product && p.find("id")->as_string() != product) continue;
      const GameProfile* game = game_profile(std::string(p.find("slug")->as_string()));
      // A matching project without a GameProfile ends the search and gets the 404 below.
      if (game == nullptr) break;
      return ProjectScope{org, p, game, mock_today(state)};
    }
  }
  reply_error(res, 404, "project_not_found", "Project \"" + product + "\" is not accessible in this organization");
  return std::nullopt;
}

std::optional<Period> require_period(const httplib::Request& req, httplib::Response& res) {
  auto from = parse_calendar_date(req.get_param_value("start_date"));
  auto to = parse_calendar_date(req.get_param_value("end_date"));
  if (!from || !to) {
    reply_error(res, 400, "invalid_input", "start_date and end_date must be dates (YYYY-MM-DD)");
    return std::nullopt;
  }
  // Both bounds are inclusive days. For example, 2024-01-01 to 2025-01-01 is 366 days apart and
  // passes.
  if (*to < *from || (*to - *from).count() > 366) {
    reply_error(res, 400, "invalid_input", "end_date must not be before start_date or more than a year after it");
    return std::nullopt;
  }
  return Period{*from, *to};
}

}  // namespace tarn::mock
