// The route groups of tarn-mock. Each subsystem adds its routes in its own
// routes_<subsystem>.cpp with one registration function, listed here and
// called from main.cpp.
#pragma once

#include "mock_state.h"
#include "router.h"

namespace tarn::mock {

// Test control under /__mock/: knobs, scripted answers, the request log.
void register_control_routes(Router& router, MockState& state);
// The public sign-in configuration, the identity provider's device
// authorization and token endpoints, and the CLI context and logout routes.
void register_auth_routes(Router& router, MockState& state);
// The audited read routes of diagnostic capture.
void register_diagnostics_routes(Router& router, MockState& state);
// The organizations of the user and the agent context documents.
void register_account_routes(Router& router, MockState& state);
// The data routes: wishlists, traffic, socials, radar, timeline, data
// status, Reddit summary and the dashboard overview.
void register_data_routes(Router& router, MockState& state);
// Representative routes of the generic operation runner, paging, event
// streams, jobs and notifications.
void register_runner_routes(Router& router, MockState& state);

// The chart payloads of `tarn charts` and the timeline events.
void register_chart_routes(Router& router, MockState& state);
// The visual pages and their renderer, for `tarn visuals`.
void register_visual_routes(Router& router, MockState& state);

}  // namespace tarn::mock
