/*
 * Holds tarn-mock's shared state behind a single mutex: knobs, sessions with their access-token
 * and refresh-token maps, device codes, scripted answers and the request log. The fixture account
 * is built once in the constructor. issue_session creates a session with its first tokens, refresh
 * spends a refresh token and mints new ones, and require_session maps a bearer token back to its
 * session and checks the expiry written inside the token. make_access_token expects its caller to
 * hold the mutex already. Free helpers at the end write JSON and error answers and parse form
 * bodies.
 */
#include "mock_state.h"

#include <chrono>

#include "json/encode.h"
#include "json/parse.h"
#include "util/base64.h"
#include "util/random.h"
#include "util/strings.h"
#include "util/url.h"

namespace tarn::mock {

namespace {

using json::Object;
using json::Value;

// Two organizations the user can switch between, and one that has no
// identity provider organization (so it can be listed but not entered).
// Mock Studio holds a game and its demo under the same display name, for
// ambiguous names. Keys are written in the order given, not sorted, so
// that tests can see a document passed on as received.
Value project(const char* id, const char* slug, const char* name, const char* origin = "organization") {
  // Object::record keeps the listed key order in output.
  return Object::record({{"id", id}, {"slug", slug}, {"display_name", name}, {"access_origin", origin}});
}

Value default_fixture() {
  Value studio = Object::record(
      {{"id", "org_mock_1"},
       {"name", "Mock Studio"},
       {"workos_organization_id", "org_01MOCKSTUDIO"},
       {"member_status", "active"},
       {"projects", json::Array{project("prj_mock_1", "my-game", "My Game"),
                                project("prj_mock_2", "other-game", "Other Game"),
                                project("prj_mock_4", "other-game-demo", "Other Game"),
                                project("prj_mock_5", "aero-drift", "\u00c6ro Drift", "shared")}}});
  Value label = Object::record({{"id", "org_mock_2"},
                                {"name", "Mock Label"},
                                {"workos_organization_id", "org_01MOCKLABEL"},
                                {"member_status", "active"},
                                {"projects", json::Array{project("prj_mock_3", "side-project", "Side Project")}}});
  Value archive = Object::record({{"id", "org_mock_3"},
                                  {"name", "Archive Collective"},
                                  {"workos_organization_id", ""},
                                  {"member_status", "invited"},
                                  {"projects", json::Array{project("prj_mock_6", "old-classic", "Old Classic")}}});
  Value user = Object::record({{"id", "user_mock_1"}, {"email", "dev@tarn.example"}, {"name", "Mock Developer"}});
  return Object::record({{"user", user}, {"organizations", json::Array{studio, label, archive}}});
}

}  // namespace

json::Value RecordedRequest::to_json() const {
  Object h = Object::record();
  // Two headers with the same name and values "a" and "b" become one entry "a, b".
  for (const auto& [name, value] : headers) {
    // Repeated headers are joined as a proxy would.
    if (Value* existing = h.find(name)) {
      *existing = std::string(existing->as_string()) + ", " + value;
    } else {
      h.set(name, value);
    }
  }
  return Object::record({{"method", method}, {"path", path}, {"query", query}, {"headers", h}, {"body", body},
                         {"status", status}, {"client_port", client_port}});
}

MockState::MockState() : fixture_(default_fixture()) {}

std::optional<json::Value> MockState::knob(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Value* v = knobs_.find(name);
  // A null value counts as unset, matching merge_knobs, which erases a knob on null.
  if (v == nullptr || v->is_null()) return std::nullopt;
  return *v;
}

long long MockState::knob_int(const std::string& name, long long fallback) const {
  auto v = knob(name);
  // A knob that is not a number gives the fallback, and the cast truncates, so 2.9 becomes 2.
  return v && v->is_number() ? static_cast<long long>(v->as_number()) : fallback;
}

bool MockState::knob_bool(const std::string& name, bool fallback) const {
  auto v = knob(name);
  return v && v->is_bool() ? v->as_bool() : fallback;
}

std::string MockState::knob_string(const std::string& name, const std::string& fallback) const {
  auto v = knob(name);
  return v && v->is_string() ? std::string(v->as_string()) : fallback;
}

// Knobs not named in `changes` are kept; null removes a knob and any other value replaces it.
void MockState::merge_knobs(const json::Object& changes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const json::Member& m : changes) {
    if (m.value.is_null()) {
      knobs_.erase(m.key());
    } else {
      knobs_.set(m.key(), m.value);
    }
  }
}

// fixture_ is only assigned in the constructor, so this reads without the mutex.
json::Value MockState::organization(const std::string& id) const {
  for (const Value& org : fixture_.find("organizations")->as_array()) {
    // Without this check an empty id would match the archive organization, whose
    // workos_organization_id is empty.
    if (id.empty()) break;
    if (org.find("id")->as_string() == id || org.find("workos_organization_id")->as_string() == id) return org;
  }
  return nullptr;
}

// Reads knobs_ directly rather than through knob(), because knob() would lock the already-held
// std::mutex again.
std::string MockState::make_access_token(const Session& session) {
  // Called with the mutex held.
  long long ttl = 3600;
  // A ttl of zero or less yields a token that require_session rejects as expired at once.
  if (const Value* v = knobs_.find("access_token_ttl"); v != nullptr && v->is_number()) {
    ttl = static_cast<long long>(v->as_number());
  }
  long long now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::string header = json::compact(Object::record({{"alg", "HS256"}, {"typ", "JWT"}}));
  std::string claims = json::compact(Object::record({{"sub", session.user_id},
                                                     {"sid", session.id},
                                                     {"org_id", session.organization_id},
                                                     {"iat", now},
                                                     {"exp", now + ttl},
                                                     {"jti", new_uuid_v4()}}));
  // The third part is random text rather than a computed signature; a token is valid here only
  // because access_tokens_ maps it.
  std::string token = encode_base64url(header) + "." + encode_base64url(claims) + "." +
                      encode_base64url("mock-signature-" + random_digits(12));
  // Earlier access tokens of the session stay in the map, so each one works until its own exp.
  access_tokens_[token] = session.id;
  return token;
}

MockState::TokenPair MockState::issue_session(const std::string& organization_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Session session;
  // counter_ gives session_1, session_2 and so on, unique for the process, because reset leaves it
  // alone.
  session.id = "session_" + std::to_string(++counter_);
  session.user_id = std::string(fixture_.find("user")->find("id")->as_string());
  // Without an organization the session starts in Mock Studio, by its identity provider id.
  session.organization_id = organization_id.empty() ? "org_01MOCKSTUDIO" : organization_id;
  session.refresh_token = "refresh_" + random_digits(24);
  refresh_tokens_[session.refresh_token] = session.id;
  sessions_[session.id] = session;
  bool with_refresh = true;
  // With the knob false, the refresh token is withheld from the answer but still registered.
  if (const Value* v = knobs_.find("issue_refresh_token"); v != nullptr && v->is_bool()) with_refresh = v->as_bool();
  return TokenPair{make_access_token(session), with_refresh ? session.refresh_token : std::string(),
                   session.organization_id};
}

std::optional<MockState::TokenPair> MockState::refresh(const std::string& refresh_token,
                                                       const std::string& organization_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = refresh_tokens_.find(refresh_token);
  if (it == refresh_tokens_.end()) return std::nullopt;
  // The token is spent before the revocation check, so a revoked session's token cannot be
  // retried.
  Session& session = sessions_[it->second];
  refresh_tokens_.erase(it);
  if (session.revoked) return std::nullopt;
  if (!organization_id.empty()) session.organization_id = organization_id;
  session.refresh_token = "refresh_" + random_digits(24);
  refresh_tokens_[session.refresh_token] = session.id;
  bool rotate = true;
  if (const Value* v = knobs_.find("issue_refresh_token"); v != nullptr && v->is_bool()) rotate = v->as_bool();
  // Without rotation, the freshly registered token is dropped and the old one is mapped again, so
  // the client's copy keeps working.
  if (!rotate) {
    // The client keeps using the old token; keep it valid.
    refresh_tokens_.erase(session.refresh_token);
    session.refresh_token = refresh_token;
    refresh_tokens_[refresh_token] = session.id;
  }
  return TokenPair{make_access_token(session), rotate ? session.refresh_token : std::string(),
                   session.organization_id};
}

std::optional<Session> MockState::require_session(const httplib::Request& req, httplib::Response& res) {
  std::string authorization = req.get_header_value("Authorization");
  // A header without the "Bearer " prefix yields an empty token, which maps to no session.
  std::string token = starts_with(authorization, "Bearer ") ? authorization.substr(7) : std::string();
  std::optional<Session> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = access_tokens_.find(token);
    if (it != access_tokens_.end()) {
      const Session& session = sessions_[it->second];
      if (!session.revoked) found = session;
    }
  }
  if (found) {
    // Expiry is read from the token itself, as the real service would.
    std::vector<std::string> parts = split(token, ".");
    auto claims = decode_base64url(parts.size() == 3 ? parts[1] : "");
    auto parsed = claims ? json::parse(*claims) : Result<json::Value>(Error::plain("bad token"));
    long long now = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const Value* exp = parsed ? parsed->find("exp") : nullptr;
    // Undecodable claims, a missing or non-numeric exp, or an exp at or before now all drop the
    // session.
    if (exp == nullptr || !exp->is_number() || static_cast<long long>(exp->as_number()) <= now) found.reset();
  }
  // One 401 answer covers every way of failing above.
  if (!found) reply_error(res, 401, "unauthenticated", "Sign in again with tarn auth login");
  return found;
}

void MockState::revoke(const std::string& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(session_id);
  // An unknown id is ignored; a revoked session fails both require_session and refresh.
  if (it != sessions_.end()) it->second.revoked = true;
}

std::string MockState::new_device_code(int lifetime_seconds, std::string& user_code) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string digits = random_digits(8);
  // Eight digits are split four and four, as in "1234-5678".
  user_code = digits.substr(0, 4) + "-" + digits.substr(4);
  std::string code = "device_" + random_digits(24);
  // The steady clock keeps expiry unaffected by wall-clock changes; polls start at 0.
  device_codes_[code] = DeviceCode{user_code, std::chrono::steady_clock::now() + std::chrono::seconds(lifetime_seconds), 0};
  return code;
}

std::optional<MockState::DeviceCode> MockState::poll_device_code(const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = device_codes_.find(code);
  if (it == device_codes_.end()) return std::nullopt;
  // Counting before copying makes the first poll report 1.
  ++it->second.polls;
  return it->second;
}

void MockState::consume_device_code(const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_codes_.erase(code);
}

void MockState::add_script(ScriptedResponse script) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.push_back(std::move(script));
}

std::optional<ScriptedResponse> MockState::take_script(const std::string& method, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    // An empty method matches any method, while the path must match exactly; the earliest added
    // match wins.
    if ((!it->method.empty() && it->method != method) || it->path != path) continue;
    ScriptedResponse out = *it;
    // A script with times 3 answers three requests. One with times 0 or less still answers once
    // and is then removed.
    if (--it->times <= 0) scripts_.erase(it);
    return out;
  }
  return std::nullopt;
}

void MockState::record(RecordedRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(std::move(request));
}

json::Value MockState::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  json::Array out;
  for (const RecordedRequest& r : log_) out.push_back(r.to_json());
  return out;
}

// Only knobs, scripts and the log are cleared; sessions, tokens, device codes and counter_
// survive.
void MockState::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_ = json::Object();
  scripts_.clear();
  log_.clear();
}

void reply_json(httplib::Response& res, int status, const json::Value& body) {
  res.status = status;
  res.set_content(json::compact(body), "application/json");
}

void reply_error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  reply_json(res, status, Object::record({{"error", Object::record({{"code", code}, {"message", message}})}}));
}

std::map<std::string, std::string> form_fields(const std::string& body) {
  std::map<std::string, std::string> out;
  for (const std::string& pair : split(body, "&")) {
    // Empty pairs, as in "a=1&&b=2", are skipped.
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    auto name = unescape(pair.substr(0, eq), true);
    // A field without '=' gets an empty value. Fields that fail to unescape are dropped, and a
    // repeated name keeps its last value.
    auto value = unescape(eq == std::string::npos ? std::string() : pair.substr(eq + 1), true);
    if (name && value) out[*name] = *value;
  }
  return out;
}

std::string base_url(const httplib::Request& req) { return "http://" + req.get_header_value("Host"); }

}  // namespace tarn::mock
