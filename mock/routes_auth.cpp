// Sign-in: the service's public configuration names identity provider
// endpoints on this same server, which the client accepts for a plain-HTTP
// service on 127.0.0.1 or localhost.
#include <chrono>
#include <thread>

#include "json/value.h"
#include "routes.h"

namespace tarn::mock {

namespace {

using json::Object;
using json::Value;

// The fallback for the client_id knob. config advertises the same knob that both form routes
// check, so a client that follows config always passes the check.
constexpr const char* kDefaultClientId = "client_mock";

// Writes the error body in OAuth form, with error and error_description.
void oauth_error(httplib::Response& res, int status, const std::string& error, const std::string& description) {
  reply_json(res, status, Object::record({{"error", error}, {"error_description", description}}));
}

// refresh_token is left out when the pair has none. The user always comes from the fixture.
Value token_answer(const MockState& state, const MockState::TokenPair& pair) {
  Object out = Object::record();
  out.set("access_token", pair.access_token);
  if (!pair.refresh_token.empty()) out.set("refresh_token", pair.refresh_token);
  out.set("organization_id", pair.organization_id);
  out.set("user", *state.fixture().find("user"));
  return out;
}

// Both endpoint URLs default to this server's own base URL, so sign-in stays on the mock unless a
// knob points elsewhere.
void config(MockState& state, const httplib::Request& req, httplib::Response& res) {
  std::string base = base_url(req);
  reply_json(res, 200,
             Object::record({
                 {"contract", state.knob_string("config_contract", "tarn.cli.v1")},
                 {"workos_client_id", state.knob_string("client_id", kDefaultClientId)},
                 {"device_authorization_endpoint",
                  state.knob_string("device_authorization_endpoint", base + "/user_management/authorize/device")},
                 {"token_endpoint", state.knob_string("token_endpoint", base + "/user_management/authenticate")},
             }));
}

void device_authorization(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto fields = form_fields(req.body);
  // A client_id other than the configured one gets invalid_client before any code is made.
  if (fields["client_id"] != state.knob_string("client_id", kDefaultClientId)) {
    oauth_error(res, 400, "invalid_client", "Unknown client");
    return;
  }
  // When the device_expires_in knob is below 1, the code itself is made to live 300 seconds.
  long long lifetime = state.knob_int("device_expires_in", 300);
  std::string user_code;
  std::string device_code = state.new_device_code(static_cast<int>(lifetime < 1 ? 300 : lifetime), user_code);
  std::string page = state.knob_string("verification_uri", "https://auth.tarn.example/activate");
  reply_json(res, 200,
             Object::record({{"device_code", device_code},
                             {"user_code", user_code},
                             {"verification_uri", page},
                             {"verification_uri_complete", page + "?user_code=" + user_code},
                             {"expires_in", lifetime},
                             {"interval", state.knob_int("device_interval", 1)}}));
}

void token(MockState& state, const httplib::Request& req, httplib::Response& res) {
  // The delay comes before every check, so rejected requests are slowed as well.
  if (long long delay = state.knob_int("token_delay_ms", 0); delay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  auto fields = form_fields(req.body);
  if (fields["client_id"] != state.knob_string("client_id", kDefaultClientId)) {
    oauth_error(res, 400, "invalid_client", "Unknown client");
    return;
  }
  const std::string& grant = fields["grant_type"];
  // The checks run in a fixed order: unknown code, expiry, the deny knob, then pending. Only past
  // all four is the code consumed and a session issued, so a denied or pending poll leaves the
  // code in place for the next poll.
  if (grant == "urn:ietf:params:oauth:grant-type:device_code") {
    auto code = state.poll_device_code(fields["device_code"]);
    if (!code) {
      oauth_error(res, 400, "invalid_grant", "Unknown device code");
      return;
    }
    if (std::chrono::steady_clock::now() >= code->expires) {
      oauth_error(res, 400, "expired_token", "The device code has expired");
      return;
    }
    if (state.knob_bool("deny", false)) {
      oauth_error(res, 400, "access_denied", "The user denied the request");
      return;
    }
    // A code whose poll count is at most pending_polls (default 1) is still pending; a higher
    // count goes on to the token.
    if (code->polls <= state.knob_int("pending_polls", 1)) {
      oauth_error(res, 400, "authorization_pending", "The user has not yet approved the request");
      return;
    }
    state.consume_device_code(fields["device_code"]);
    reply_json(res, 200, token_answer(state, state.issue_session()));
    return;
  }
  if (grant == "refresh_token") {
    // Knob "ignore_organization_id": the provider keeps the session where
    // it was, as when the user is no longer a member of the organization.
    std::string organization = state.knob_bool("ignore_organization_id", false) ? "" : fields["organization_id"];
    // If no pair comes back, the token was not accepted, and the answer is invalid_grant.
    auto pair = state.refresh(fields["refresh_token"], organization);
    if (!pair) {
      oauth_error(res, 400, "invalid_grant", "The refresh token is invalid or has already been used");
      return;
    }
    reply_json(res, 200, token_answer(state, *pair));
    return;
  }
  // Any other grant_type, including a missing one, ends here.
  oauth_error(res, 400, "unsupported_grant_type", "Unsupported grant type");
}

// The context document: who is signed in, in which organization, and the
// projects there.
void context(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto session = state.require_session(req, res);
  if (!session) return;
  // When the session's organization has no object, projects is an empty array and organization is
  // null, so the document keeps its shape.
  Value org = state.organization(session->organization_id);
  Value projects = org.is_object() ? *org.find("projects") : Value(json::Array{});
  Value organization = org.is_object() ? Value(Object::record({{"id", *org.find("id")}, {"name", *org.find("name")}}))
                                       : Value(nullptr);
  reply_json(res, 200,
             Object::record({{"contract", "tarn.cli.v1"},
                             {"user", *state.fixture().find("user")},
                             {"organization", organization},
                             {"projects", projects}}));
}

void logout(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto session = state.require_session(req, res);
  if (!session) return;
  // Revokes only the presented session; require_session has already answered when there is none.
  state.revoke(session->id);
  reply_json(res, 200, Object::record({{"revoked", true}}));
}

}  // namespace

// The handlers capture state by reference, so state must outlive the router's use of them.
void register_auth_routes(Router& router, MockState& state) {
  using httplib::Request;
  using httplib::Response;
  router.get("/api/cli/config", [&state](const Request& req, Response& res, const std::smatch&) { config(state, req, res); });
  router.post("/user_management/authorize/device",
              [&state](const Request& req, Response& res, const std::smatch&) { device_authorization(state, req, res); });
  router.post("/user_management/authenticate",
              [&state](const Request& req, Response& res, const std::smatch&) { token(state, req, res); });
  router.get("/api/cli/v1/context", [&state](const Request& req, Response& res, const std::smatch&) { context(state, req, res); });
  router.post("/api/cli/v1/logout", [&state](const Request& req, Response& res, const std::smatch&) { logout(state, req, res); });
}

}  // namespace tarn::mock
