// The route groups of tarn-mock. Each subsystem adds its routes in its own
// routes_<subsystem>.cpp with one registration function, listed here and
// called from main.cpp.
#pragma once

#include <httplib.h>

#include "mock_state.h"

namespace tarn::mock {

// Test control under /__mock/: knobs, scripted answers, the request log.
void register_control_routes(httplib::Server& server, MockState& state);
// The public sign-in configuration, the identity provider's device
// authorization and token endpoints, and the CLI context and logout routes.
void register_auth_routes(httplib::Server& server, MockState& state);

}  // namespace tarn::mock
