// The state of tarn-mock shared by every route: the fixture account, the
// sessions it has issued, test knobs, scripted answers and the log of
// requests received. Everything here is made up for tests; nothing is a
// real secret.
#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"

namespace tarn::mock {

struct Session {
  std::string id;
  std::string user_id;
  std::string organization_id;
  std::string refresh_token;  // the current one; earlier ones are spent
  bool revoked = false;
};

// A one-off answer that replaces the next matching request's real one.
struct ScriptedResponse {
  std::string method;  // empty matches any
  std::string path;    // exact request path, without the query
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // Shared, not copied: a benchmark's answer is 63 MiB, served many times.
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  std::string content_type = "application/json";
  int times = 1;        // how many requests it answers
  int delay_ms = 0;     // wait before answering
  int body_pieces = 1;  // the body goes in this many pieces,
  int piece_delay_ms = 0;  // with this wait before each but the first
  // Whether the body may be gzipped for a client that accepts it; a
  // benchmark turns it off so that the mock's compression is not timed.
  bool compress = true;
  // Whether the body goes gzipped (Content-Encoding: gzip) to every client,
  // asked or not, as a service that always compresses would send it.
  bool gzip = false;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;  // raw, without "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int status = 0;
  int client_port = 0;  // the connection it came on

  json::Value to_json() const;
};

class MockState {
 public:
  MockState();

  // Knobs set through the control endpoint; see README.md for their names.
  long long knob_int(const std::string& name, long long fallback) const;
  bool knob_bool(const std::string& name, bool fallback) const;
  std::string knob_string(const std::string& name, const std::string& fallback) const;
  std::optional<json::Value> knob(const std::string& name) const;
  void merge_knobs(const json::Object& changes);

  // Issues a new session of the fixture user and its first token pair.
  struct TokenPair {
    std::string access_token;
    std::string refresh_token;
    std::string organization_id;
  };
  TokenPair issue_session(const std::string& organization_id = {});
  // Spends `refresh_token` and issues a new pair; empty when the token is
  // unknown or already spent. A non-empty `organization_id` moves the
  // session to that organization.
  std::optional<TokenPair> refresh(const std::string& refresh_token, const std::string& organization_id);

  // The session behind a request's bearer token; answers 401 itself and
  // gives nothing when the token is missing, unknown, expired or revoked.
  std::optional<Session> require_session(const httplib::Request& req, httplib::Response& res);
  void revoke(const std::string& session_id);

  // The fixture account.
  const json::Value& fixture() const { return fixture_; }
  // The organization object of `id` in the fixture, or null.
  json::Value organization(const std::string& id) const;

  // Device authorization bookkeeping.
  struct DeviceCode {
    std::string user_code;
    std::chrono::steady_clock::time_point expires;
    int polls = 0;  // polls so far, this one included
  };
  std::string new_device_code(int lifetime_seconds, std::string& user_code);
  // Counts a poll and gives the code's state; nothing when it is unknown.
  std::optional<DeviceCode> poll_device_code(const std::string& code);
  void consume_device_code(const std::string& code);

  void add_script(ScriptedResponse script);
  std::optional<ScriptedResponse> take_script(const std::string& method, const std::string& path);

  void record(RecordedRequest request);
  json::Value requests() const;
  void reset();

 private:
  std::string make_access_token(const Session& session);

  json::Object knobs_;
  json::Value fixture_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, std::string> access_tokens_;   // token -> session id
  std::map<std::string, std::string> refresh_tokens_;  // current token -> session id
  std::map<std::string, DeviceCode> device_codes_;
  std::deque<ScriptedResponse> scripts_;
  std::vector<RecordedRequest> log_;
  int counter_ = 0;
  mutable std::mutex mutex_;  // every method takes it briefly; routes run on many threads
};

// Answers with a JSON document.
void reply_json(httplib::Response& res, int status, const json::Value& body);
// Answers with the service's error shape {"error":{"code","message"}}.
void reply_error(httplib::Response& res, int status, const std::string& code, const std::string& message);
// The fields of a form-encoded body.
std::map<std::string, std::string> form_fields(const std::string& body);
// "http://" and the Host the client addressed, for URLs that point back here.
std::string base_url(const httplib::Request& req);

}  // namespace tarn::mock
