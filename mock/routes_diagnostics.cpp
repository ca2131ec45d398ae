// The four audited read routes of diagnostic capture. Other fixtures answer
// some of these paths too, so these answer only the requests of `tarn
// diagnostics get` (told apart by its command label) and come first. Each
// answers a small JSON document whose arrays follow the request's "limit",
// with the response headers a receipt keeps. The knob `stall_body_path` names one of these
// routes whose answer sends its head and the start of a body and then never
// finishes, for the client's deadlines and watchdog.
#include <chrono>
#include <string>
#include <thread>

#include "json/encode.h"
#include "json/value.h"
#include "routes.h"

namespace tarn::mock {

namespace {

using httplib::Request;
using httplib::Response;
using json::Array;
using json::Object;
using json::Value;

// A stalled answer writes a blank this often, so that it notices the client
// going away; it gives up after this long.
constexpr auto kStallTick = std::chrono::milliseconds(100);
constexpr auto kStallLimit = std::chrono::minutes(11);

long long limit_of(const Request& req, long long fallback) {
  if (!req.has_param("limit")) return fallback;
  long long n = std::atoll(req.get_param_value("limit").c_str());
  return n < 0 ? 0 : (n > 1000 ? 1000 : n);
}

void set_evidence_headers(const Request& req, Response& res, const std::string& route) {
  // Each diagnostic request comes on a connection of its own.
  res.set_header("X-Request-ID", "req_diag_" + std::to_string(req.remote_port));
  res.set_header("Cache-Control", "private, max-age=60");
  res.set_header("X-Tarn-Analytics-Backend", "mock-warehouse");
  res.set_header("Server-Timing", "db;dur=1.5");
  res.set_header("Server-Timing", "render;dur=0.25");
  res.set_header("ETag", "\"" + route + "-v1\"");
  res.set_header("Last-Modified", "Wed, 30 Sep 2026 12:00:00 GMT");
}

void stall(Response& res, const std::string& opening) {
  res.status = 200;
  res.set_chunked_content_provider("application/json", [opening](std::size_t, httplib::DataSink& sink) {
    if (!sink.write(opening.data(), opening.size())) return false;
    auto until = std::chrono::steady_clock::now() + kStallLimit;
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(kStallTick);
      if (!sink.write(" ", 1)) return false;
    }
    return false;
  });
}

bool is_diagnostic(const Request& req) { return req.get_header_value("X-Tarn-Command") == "diagnostics.get"; }

using Body = Value (*)(const Request&);

Value audience(const Request& req) {
  Array platforms;
  platforms.push_back(Object::record({{"platform", "youtube"}, {"followers", 1200}}));
  platforms.push_back(Object::record({{"platform", "x"}, {"followers", 340}}));
  return Object::record({{"product", req.get_param_value("product")},
                         {"start_date", req.get_param_value("start_date")},
                         {"end_date", req.get_param_value("end_date")},
                         {"platforms", std::move(platforms)}});
}

Value events_page(const Request& req) {
  long long limit = limit_of(req, 20);
  long long offset = req.has_param("offset") ? std::atoll(req.get_param_value("offset").c_str()) : 0;
  Array events;
  for (long long i = 0; i < limit; ++i) {
    events.push_back(Object::record({{"id", "evt_" + std::to_string(offset + i + 1)},
                                     {"platform", i % 2 == 0 ? "youtube" : "x"},
                                     {"published_at", req.get_param_value("start_date") + "T12:00:00Z"}}));
  }
  return Object::record({{"events", std::move(events)}, {"limit", limit}, {"offset", offset}, {"has_more", true}});
}

Value steam_calendar(const Request& req) {
  Array calendar;
  for (const char* date : {"2026-10-01", "2026-10-02", "2026-10-03"}) {
    calendar.push_back(Object::record({{"date", date}, {"visits", 410}}));
  }
  return Object::record({{"product", req.get_param_value("product")}, {"days", std::move(calendar)}});
}

Value report_breakdowns(const Request& req) {
  static const char* const kCountries[] = {"US", "DE", "GB", "FR", "CA", "JP", "BR", "AU"};
  long long limit = limit_of(req, 10);
  Array rows;
  for (long long i = 0; i < limit; ++i) {
    rows.push_back(Object::record({{"country", kCountries[i % 8]}, {"impressions", 1000 - i}}));
  }
  return Object::record({{"scope_id", req.get_param_value("scope_id")}, {"rows", std::move(rows)}});
}

}  // namespace

void register_diagnostics_routes(Router& router, MockState& state) {
  const std::pair<const char*, Body> routes[] = {
      {"/api/socials/audience", audience},
      {"/api/socials/events-page", events_page},
      {"/api/steam-page/calendar", steam_calendar},
      {"/api/reddit/report-breakdowns", report_breakdowns},
  };
  for (const auto& [path, body] : routes) {
    std::string route = path;
    Body make = body;
    router.get_when(route, is_diagnostic, [&state, route, make](const Request& req, Response& res, const std::smatch&) {
      if (!state.require_session(req, res)) return;
      set_evidence_headers(req, res, route.substr(route.rfind('/') + 1));
      Value document = make(req);
      if (state.knob_string("stall_body_path", "") == route) {
        std::string text = json::compact(document);
        stall(res, text.substr(0, text.size() / 2));
        return;
      }
      reply_json(res, 200, document);
    });
  }
}

}  // namespace tarn::mock
