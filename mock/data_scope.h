// What the data routes of tarn-mock share: the signed-in session's project
// named by `product`, the requested period, and the mock's "today".
#pragma once

#include <date/date.h>

#include <optional>
#include <string>

#include "json/value.h"
#include "mock_state.h"
#include "sample_data.h"

namespace tarn::mock {

struct ProjectScope {
  json::Value organization;  // the fixture's organization object
  json::Value project;       // the fixture's project object
  const GameProfile* game = nullptr;
  date::sys_days today;
};

// The day the data ends: the knob "today" (YYYY-MM-DD) or the UTC date.
date::sys_days mock_today(const MockState& state);

// Answers 401, 400 or 404 itself and gives nothing when the request has no
// session, no `product`, or names a project outside the session's
// organization.
std::optional<ProjectScope> require_project(MockState& state, const httplib::Request& req, httplib::Response& res);

struct Period {
  date::sys_days from;
  date::sys_days to;
};

// start_date and end_date, both required, ordered and at most 366 days
// apart; answers 400 itself otherwise.
std::optional<Period> require_period(const httplib::Request& req, httplib::Response& res);

}  // namespace tarn::mock
