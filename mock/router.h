// The routes of tarn-mock. Every request goes through one dispatcher, so
// that scripted answers can stand in for any route and every request is
// logged, body included, before its answer leaves.
#pragma once

#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "mock_state.h"

namespace tarn::mock {

// The path's regex groups are in `match` (match[1] is the first group).
using Handler = std::function<void(const httplib::Request&, httplib::Response&, const std::smatch& match)>;

class Router {
 public:
  // `pattern` is a regex that must match the whole path.
  void add(const std::string& method, const std::string& pattern, Handler handler);
  void get(const std::string& pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
  void post(const std::string& pattern, Handler handler) { add("POST", pattern, std::move(handler)); }
  void put(const std::string& pattern, Handler handler) { add("PUT", pattern, std::move(handler)); }
  void patch(const std::string& pattern, Handler handler) { add("PATCH", pattern, std::move(handler)); }
  void del(const std::string& pattern, Handler handler) { add("DELETE", pattern, std::move(handler)); }
  // A GET route that answers only the requests `when` accepts; others go
  // on to the next route of the path. For one path that two fixtures
  // serve differently (the dedicated read commands and the runner's).
  void get_when(const std::string& pattern, std::function<bool(const httplib::Request&)> when, Handler handler);

  // Sends every request of `server` through the scripts, then the routes.
  void install(httplib::Server& server, MockState& state);

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
    std::function<bool(const httplib::Request&)> when;  // empty: every request
  };
  void dispatch(MockState& state, const httplib::Request& req, httplib::Response& res) const;

  std::vector<Route> routes_;
};

}  // namespace tarn::mock
