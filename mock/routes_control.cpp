// Test control: everything a test needs to steer the mock and to see what
// the client sent. These routes are not part of the service.
#include <algorithm>

#include "json/encode.h"
#include "json/parse.h"
#include "routes.h"

namespace tarn::mock {

namespace {

using json::Object;
using json::Value;

Result<ScriptedResponse> script_from_json(const Value& v) {
  if (!v.is_object()) return Error::plain("a script must be an object");
  ScriptedResponse s;
  s.method = std::string(v.find("method") ? v.find("method")->string_or() : "");
  s.path = std::string(v.find("path") ? v.find("path")->string_or() : "");
  if (s.path.empty()) return Error::plain("a script needs a path");
  if (const Value* n = v.find("status"); n && n->is_number()) s.status = static_cast<int>(n->as_number());
  if (const Value* n = v.find("times"); n && n->is_number()) s.times = static_cast<int>(n->as_number());
  if (const Value* n = v.find("delay_ms"); n && n->is_number()) s.delay_ms = static_cast<int>(n->as_number());
  // At least one piece: 0 or -3 become 1.
  if (const Value* n = v.find("body_pieces"); n && n->is_number()) s.body_pieces = std::max(1, static_cast<int>(n->as_number()));
  if (const Value* n = v.find("piece_delay_ms"); n && n->is_number()) {
    s.piece_delay_ms = static_cast<int>(n->as_number());
  }
  if (const Value* c = v.find("compress"); c && c->is_bool()) s.compress = c->as_bool();
  if (const Value* g = v.find("gzip"); g && g->is_bool()) s.gzip = g->as_bool();
  if (const Value* t = v.find("content_type"); t && t->is_string()) s.content_type = std::string(t->as_string());
  if (const Value* h = v.find("headers"); h && h->is_object()) {
    // Header pairs are appended in the object's member order, each value read through string_or.
    for (const json::Member& m : h->as_object()) s.headers.emplace_back(std::string(m.key()), std::string(m.value.string_or()));
  }
  // A text body is sent as it is; any other value as compact JSON.
  if (const Value* b = v.find("body")) {
    // The body is held as a shared immutable string, so copies of the script share one buffer.
    s.body = std::make_shared<const std::string>(b->is_string() ? std::string(b->as_string()) : json::compact(*b));
  }
  return s;
}

void settings(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto body = json::parse(req.body);
  // Anything but a JSON object, an unparsable body included, is rejected before any knob changes.
  if (!body || !body->is_object()) {
    reply_error(res, 400, "invalid_input", "settings must be a JSON object");
    return;
  }
  state.merge_knobs(body->as_object());
  reply_json(res, 200, Object::record({{"ok", true}}));
}

void script(MockState& state, const httplib::Request& req, httplib::Response& res) {
  auto body = json::parse(req.body);
  if (!body) {
    reply_error(res, 400, "invalid_input", body.error().message());
    return;
  }
  // A single object is accepted as a one-item list, so both {...} and [{...}] work.
  json::Array items = body->is_array() ? body->as_array() : json::Array{*body};
  std::vector<ScriptedResponse> scripts;
  // Every item is validated before any is stored: one bad item rejects the whole batch and leaves
  // the state untouched.
  for (const Value& item : items) {
    auto s = script_from_json(item);
    if (!s) {
      reply_error(res, 400, "invalid_input", s.error().message());
      return;
    }
    scripts.push_back(std::move(*s));
  }
  // Scripts are added in request order.
  for (ScriptedResponse& s : scripts) state.add_script(std::move(s));
  reply_json(res, 200, Object::record({{"ok", true}}));
}

void sessions(MockState& state, const httplib::Request& req, httplib::Response& res) {
  std::string organization;
  // An empty body counts as {}. A malformed body, or an organization_id that is missing or not a
  // string, leaves the organization empty instead of failing.
  if (auto body = json::parse(req.body.empty() ? "{}" : req.body); body && body->is_object()) {
    if (const Value* o = body->find("organization_id"); o && o->is_string()) organization = std::string(o->as_string());
  }
  auto pair = state.issue_session(organization);
  reply_json(res, 200, Object::record({{"access_token", pair.access_token}, {"refresh_token", pair.refresh_token}}));
}

}  // namespace

void register_control_routes(Router& router, MockState& state) {
  using httplib::Request;
  using httplib::Response;
  // Each handler captures state by reference, so the state must outlive the router.
  router.post("/__mock/settings", [&state](const Request& req, Response& res, const std::smatch&) { settings(state, req, res); });
  router.post("/__mock/script", [&state](const Request& req, Response& res, const std::smatch&) { script(state, req, res); });
  router.post("/__mock/sessions", [&state](const Request& req, Response& res, const std::smatch&) { sessions(state, req, res); });
  router.get("/__mock/requests", [&state](const Request&, Response& res, const std::smatch&) {
    reply_json(res, 200, state.requests());
  });
  router.post("/__mock/reset", [&state](const Request&, Response& res, const std::smatch&) {
    state.reset();
    reply_json(res, 200, json::Object::record({{"ok", true}}));
  });
}

}  // namespace tarn::mock
