// Representative routes behind the generic operation runner: a read, a
// write with idempotency keys, an upload, a download, a redirect to a page
// outside the service, the four pageable list routes, a streamed chat
// message, the three kinds of jobs, the notification and attention event
// streams, and the usage and capabilities documents.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "json/encode.h"
#include "json/parse.h"
#include "multipart.h"
#include "routes.h"

namespace tarn::mock {

namespace {

using httplib::Request;
using httplib::Response;
using json::Array;
using json::Object;
using json::Value;

// What these routes remember between requests.
struct RunnerState {
  // Guards the idempotency map, the poll counts and the publication counter; create_publication
  // and job_state each take it before touching them.
  std::mutex mutex;
  // The stored request body is the raw text, compared byte for byte on replay, so the same JSON
  // with different spacing or key order counts as a different request.
  std::map<std::string, std::pair<std::string, Value>> idempotency;  // key -> (request body, answer)
  // Job id to the number of polls seen so far. The three job routes share this one map, so an id
  // polled through two routes advances one count.
  std::map<std::string, int> job_polls;
  // Only new publications take a number, so the first is pub_1; replays and rejected bodies leave
  // it unchanged.
  int next_publication = 1;
};

// Yields the fallback when the parameter is missing, when std::stoll finds no leading number
// ("abc"), or when the number overflows. A trailing tail is dropped ("12abc" gives 12). Nothing is
// clamped, so zero and negative values pass through.
long long query_int(const Request& req, const std::string& name, long long fallback) {
  if (!req.has_param(name.c_str())) return fallback;
  try {
    return std::stoll(req.get_param_value(name.c_str()));
  } catch (...) {
    return fallback;
  }
}

// A server-sent event stream: `events` first, then, while the client stays
// and for at most `hold_ms`, comments that keep the connection open.
void reply_events(Response& res, std::vector<std::string> events, long long hold_ms) {
  res.status = 200;
  res.set_header("Cache-Control", "no-cache");
  // Copies of the provider share this one list of events.
  auto pending = std::make_shared<std::vector<std::string>>(std::move(events));
  // Everything is written in this single call; the offset argument is not used.
  res.set_chunked_content_provider("text/event-stream", [pending, hold_ms](std::size_t, httplib::DataSink& sink) {
    for (const std::string& event : *pending) {
      if (!sink.write(event.data(), event.size())) return false;
    }
    // With hold_ms of zero or less the loop never runs and the stream ends right after the events.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold_ms);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // A line starting with ':' is an event-stream comment that clients ignore. A failed write
      // means the client has gone, and returning false abandons the stream.
      static const std::string keepalive = ": keep-alive\n";
      if (!sink.write(keepalive.data(), keepalive.size())) return false;
    }
    // Marks the chunked body complete, after the hold runs out on its own.
    sink.done();
    return true;
  });
}

// The states a job runs through, from the knob "jobs" ({"<id>": [states]});
// each poll moves one state on and stays on the last. A null state leaves
// the status out.
std::optional<Value> job_state(MockState& state, RunnerState& runner, const std::string& id) {
  auto jobs = state.knob("jobs");
  // A missing knob, a knob that is not an object, or an unknown id gives nullptr. Callers turn the
  // resulting nullopt into a 404.
  const Value* states = jobs && jobs->is_object() ? jobs->find(id) : nullptr;
  if (states == nullptr || !states->is_array() || states->as_array().empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(runner.mutex);
  // Post-increment, so the first poll reads index 0. With ["queued","running","done"], polls one
  // to four answer queued, running, done, done.
  int poll = runner.job_polls[id]++;
  const Array& list = states->as_array();
  // Clamped to the last index, so polling past the end repeats the final state.
  return list[std::min<std::size_t>(static_cast<std::size_t>(poll), list.size() - 1)];
}

Object with_status(Object object, const Value& status) {
  // Any non-null value is set as given, whether it is a string or an object.
  if (!status.is_null()) object.set("status", status);
  return object;
}

void wishlists(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  // A fixed request id, unlike the per-connection ids of the diagnostic routes.
  res.set_header("X-Request-ID", "req-wishlists-1");
  // Keys out of order, so that tests see documents re-encoded sorted.
  reply_json(res, 200,
             Object::record(
                 {{"zeta", 1},
                  {"product", req.get_param_value("product")},
                  {"rows", Array{Object::record({{"date", "2026-03-01"}, {"wishlists", 12}, {"note", "<b>launch</b>"}}),
                                 Object::record({{"date", "2026-03-02"}, {"wishlists", 15}, {"country", "DE"}})}},
                  {"summary", Object::record({{"total", 27}})},
                  {"alpha", 2}}));
}

void create_publication(MockState& state, RunnerState& runner, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  // A body that does not parse, or is not an object, is rejected before any idempotency lookup, so
  // such bodies are never recorded under a key.
  auto body = json::parse(req.body);
  if (!body || !body->is_object()) {
    reply_error(res, 400, "invalid_input", "body must be a JSON object");
    return;
  }
  std::string key = req.get_header_value("Idempotency-Key");
  // Held across both the lookup and the store below, so two concurrent requests with one key
  // cannot both create a publication.
  std::lock_guard<std::mutex> lock(runner.mutex);
  // Without a key every request creates a new publication.
  if (!key.empty()) {
    if (auto seen = runner.idempotency.find(key); seen != runner.idempotency.end()) {
      if (seen->second.first != req.body) {
        reply_error(res, 409, "idempotency_conflict", "Idempotency-Key was used with a different request");
        return;
      }
      // A replay answers the stored document with the same 201 and marks it with this header.
      res.set_header("Idempotent-Replayed", "true");
      reply_json(res, 201, seen->second.second);
      return;
    }
  }
  Object publication =
      Object::record({{"id", "pub_" + std::to_string(runner.next_publication++)}, {"status", "draft"}});
  // The client's members are set after the generated id and the draft status.
  for (const json::Member& m : body->as_object()) publication.set(m.key(), m.value);
  Value answer = Object::record({{"publication", std::move(publication)}});
  // Stored only after the answer is built, together with the exact body that produced it.
  if (!key.empty()) runner.idempotency[key] = {req.body, answer};
  reply_json(res, 201, answer);
}

void publication_job(MockState& state, RunnerState& runner, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  // An absent id parameter gives an empty id, which matches a job only if the knob has one under
  // that key.
  std::string id = req.get_param_value("id");
  auto status = job_state(state, runner, id);
  if (!status) {
    reply_error(res, 404, "not_found", "No publication " + id);
    return;
  }
  // The status sits inside the publication object; the batch route nests it the same way under
  // "batch".
  reply_json(res, 200, Object::record({{"publication", with_status(Object::record({{"id", id}}), *status)}}));
}

void quill_job(MockState& state, RunnerState& runner, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  std::string id = req.get_param_value("id");
  auto status = job_state(state, runner, id);
  if (!status) {
    reply_error(res, 404, "not_found", "No batch " + id);
    return;
  }
  reply_json(res, 200, Object::record({{"batch", with_status(Object::record({{"id", id}}), *status)}}));
}

void socials_job(MockState& state, RunnerState& runner, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  // This route reads "jobId", not "id", and puts the status at the top level next to job_id.
  std::string id = req.get_param_value("jobId");
  auto status = job_state(state, runner, id);
  if (!status) {
    reply_error(res, 404, "not_found", "No ingestion job " + id);
    return;
  }
  reply_json(res, 200, with_status(Object::record({{"job_id", id}}), *status));
}

// The upload is answered with what arrived: the form fields and, per file,
// its name, file name, type, size and (when small) its content.
void avatar_upload(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  auto parts = multipart_parts(req);
  // No parsable multipart body yields a 400, before any part is looked at.
  if (!parts) {
    reply_error(res, 400, "invalid_input", "expected a multipart/form-data body");
    return;
  }
  Object fields;
  Array files;
  for (const FormPart& part : *parts) {
    // A part without a file name is treated as a plain form field and keeps only its text.
    if (!part.has_filename) {
      fields.set(part.name, part.content);
      continue;
    }
    Object file = Object::record({{"name", part.name},
                                  {"filename", part.filename},
                                  {"content_type", part.content_type},
                                  {"size", part.content.size()}});
    // The size is always reported, while the content is echoed only up to 4096 bytes.
    if (part.content.size() <= 4096) file.set("content", part.content);
    files.emplace_back(std::move(file));
  }
  reply_json(res, 200, Object::record({{"fields", std::move(fields)}, {"files", std::move(files)}}));
}

// A file of `download_size` bytes (knob, default 300000) in a fixed pattern.
void asset_preview(MockState& state, const Request& req, Response& res, const std::string& id) {
  if (!state.require_session(req, res)) return;
  long long size = state.knob_int("download_size", 300000);
  // A negative knob gives an empty body rather than a negative length.
  std::string bytes(static_cast<std::size_t>(std::max(0LL, size)), '\0');
  // Only the id's length shapes the bytes: byte i is (i*31 + length) mod 256. For id "a1" (length
  // 2) the bytes run 2, 33, 64, 95 and so on.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + id.size()) & 0xff);
  res.status = 200;
  res.set_header("X-Request-ID", "req-preview-1");
  res.set_content(bytes, "image/png");
}

void view_export(MockState& state, const Request& req, Response& res, const std::string& id) {
  if (!state.require_session(req, res)) return;
  res.status = 302;
  // The target is built from the path segment as captured, with ".pdf" appended; the body is
  // empty.
  res.set_header("Location", "https://exports.tarn.example/views/" + id + ".pdf");
  res.set_content("", "text/plain");
}

// Offset paging over `total` rows; "has_more" is left for the client to work out.
void reviews(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  long long total = state.knob_int("reviews_total", 437);
  long long limit = query_int(req, "limit", 50);
  long long offset = query_int(req, "offset", 0);
  Array rows;
  // Rows run from offset to min(total, offset+limit), so an offset at or past the total gives an
  // empty page.
  for (long long i = offset; i < std::min(total, offset + limit); ++i) {
    rows.emplace_back(Object::record({{"id", i}, {"text", "review " + std::to_string(i)}}));
  }
  // A source that grows while it is read.
  long long reported = total + (offset > 0 ? state.knob_int("reviews_total_drift", 0) : 0);
  reply_json(res, 200,
             Object::record({{"rows", std::move(rows)}, {"total", reported}, {"limit", limit}, {"sort", "newest"}}));
}

void content_assets(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  long long total = 5;
  long long limit = query_int(req, "limit", 2);
  long long start = 0;
  // The cursor is simply a row index written as a string; without one, paging starts at 0.
  if (req.has_param("cursor")) start = query_int(req, "cursor", 0);
  Array assets;
  for (long long i = start; i < std::min(total, start + limit); ++i) {
    assets.emplace_back(Object::record({{"id", "asset_" + std::to_string(i)}}));
  }
  // With the default limit of 2, pages start at 0, 2 and 4. The last page holds one asset and
  // gives has_more false with an empty next_cursor.
  bool more = start + limit < total;
  std::string next = more ? std::to_string(start + limit) : "";
  // The stuck knob forces "0" on every page, the last included, so a client that follows
  // next_cursor never reaches the end.
  if (state.knob_bool("assets_cursor_stuck", false)) next = "0";
  reply_json(res, 200, Object::record({{"assets", std::move(assets)}, {"has_more", more}, {"next_cursor", next}}));
}

void publishing_library(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  long long total = 250;
  long long limit = query_int(req, "limit", 100);
  long long offset = query_int(req, "offset", 0);
  Array items;
  // With the default limit of 100, offsets 0, 100 and 200 give 100, 100 and 50 items, and only the
  // last has has_more false.
  for (long long i = offset; i < std::min(total, offset + limit); ++i) items.emplace_back(Object::record({{"id", i}}));
  reply_json(res, 200,
             Object::record({{"items", std::move(items)}, {"has_more", offset + limit < total}, {"limit", limit}}));
}

void socials_events_page(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  long long total = 3;
  long long limit = query_int(req, "limit", 100);
  long long offset = query_int(req, "offset", 0);
  Array events;
  // Only three events exist, so any limit of 3 or more returns them all in one page.
  for (long long i = offset; i < std::min(total, offset + limit); ++i) {
    events.emplace_back(Object::record({{"id", i}, {"platform", "x"}}));
  }
  reply_json(res, 200,
             Object::record({{"events", std::move(events)}, {"has_more", offset + limit < total}, {"total", total}}));
}

// A streamed answer: three events, then the end, or, with the knob
// "chat_hold_ms", the first event and then nothing for that long.
void chat_message(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  long long hold = state.knob_int("chat_hold_ms", 0);
  if (hold > 0) {
    // With the hold, only the first delta is sent; keep-alive comments follow until the hold
    // expires or the client leaves.
    reply_events(res, {"event: delta\nid: m1\ndata: {\"text\":\"Hel\"}\n\n"}, hold);
    return;
  }
  reply_events(
      res,
      {"event: delta\nid: m1\ndata: {\"text\":\"Hel\"}\n\n", ": thinking\n",
       "event: delta\nid: m2\ndata: {\"text\":\"lo\"}\n\n", "event: done\ndata: plain text\ndata: second line\n\n"},
      0);
}

// Two events after the one the client last saw, then the stream stays open
// (knob "stream_hold_ms", default 30000).
void notification_stream(MockState& state, const Request& req, Response& res, const std::string& kind) {
  if (!state.require_session(req, res)) return;
  long long after = 0;
  try {
    // A missing or non-numeric header leaves after at 0, giving events 1 and 2; a header of "7"
    // gives 8 and 9.
    if (req.has_header("Last-Event-ID")) after = std::stoll(req.get_header_value("Last-Event-ID"));
  } catch (...) {
    after = 0;
  }
  std::vector<std::string> events;
  for (long long id = after + 1; id <= after + 2; ++id) {
    // The event name is the kind passed in, so both stream routes share this body and differ only
    // in that name.
    events.push_back("event: " + kind + "\nid: " + std::to_string(id) + "\ndata: {\"seq\":" + std::to_string(id) +
                     ",\"title\":\"<update>\"}\n\n");
  }
  reply_events(res, std::move(events), state.knob_int("stream_hold_ms", 30000));
}

void usage(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  // The days value echoes the query with no bounds, defaulting to 30.
  reply_json(res, 200,
             Object::record({{"days", query_int(req, "days", 30)},
                             {"invocations", Array{Object::record({{"command", "wishlists.list"}, {"count", 3}})}}}));
}

void capabilities(MockState& state, const Request& req, Response& res) {
  if (!state.require_session(req, res)) return;
  reply_json(res, 200,
             Object::record({{"contract", "tarn.capabilities.v1"},
                             {"product", req.get_param_value("product")},
                             {"modules", Array{"analytics", "publishing"}}}));
}

}  // namespace

void register_runner_routes(Router& router, MockState& state) {
  // One RunnerState is shared by every handler below through the captured pointer, and it lives as
  // long as those handlers do.
  auto runner = std::make_shared<RunnerState>();
  // Captured as a raw pointer, so the MockState must outlive the router's handlers.
  MockState* s = &state;
  router.get("/api/wishlists", [s](const Request& req, Response& res, const std::smatch&) { wishlists(*s, req, res); });
  router.post("/api/publishing/publications", [s, runner](const Request& req, Response& res, const std::smatch&) {
    create_publication(*s, *runner, req, res);
  });
  router.get("/api/publishing/publications", [s, runner](const Request& req, Response& res, const std::smatch&) {
    publication_job(*s, *runner, req, res);
  });
  router.get("/api/quill/batch",
             [s, runner](const Request& req, Response& res, const std::smatch&) { quill_job(*s, *runner, req, res); });
  router.get("/api/socials/ingest/status", [s, runner](const Request& req, Response& res, const std::smatch&) {
    socials_job(*s, *runner, req, res);
  });
  router.post("/api/account/avatar",
              [s](const Request& req, Response& res, const std::smatch&) { avatar_upload(*s, req, res); });
  // The group excludes slashes, so m[1] is exactly one path segment, passed on as the asset id.
  router.get("/api/content/assets/([^/]+)/preview",
             [s](const Request& req, Response& res, const std::smatch& m) { asset_preview(*s, req, res, m[1]); });
  router.get("/api/dashboard/views/([^/]+)/export",
             [s](const Request& req, Response& res, const std::smatch& m) { view_export(*s, req, res, m[1]); });
  router.get("/api/reviews", [s](const Request& req, Response& res, const std::smatch&) { reviews(*s, req, res); });
  router.get("/api/content/assets",
             [s](const Request& req, Response& res, const std::smatch&) { content_assets(*s, req, res); });
  router.get("/api/publishing/library",
             [s](const Request& req, Response& res, const std::smatch&) { publishing_library(*s, req, res); });
  router.get("/api/socials/events-page",
             [s](const Request& req, Response& res, const std::smatch&) { socials_events_page(*s, req, res); });
  router.post("/api/ai/chat/threads/([^/]+)/messages",
              [s](const Request& req, Response& res, const std::smatch&) { chat_message(*s, req, res); });
  // The same handler serves both streams, passing "notification" here and "attention" below as the
  // event name.
  router.get("/api/notifications/stream", [s](const Request& req, Response& res, const std::smatch&) {
    notification_stream(*s, req, res, "notification");
  });
  router.get("/api/ui-attention/stream", [s](const Request& req, Response& res, const std::smatch&) {
    notification_stream(*s, req, res, "attention");
  });
  router.get("/api/cli/v1/usage", [s](const Request& req, Response& res, const std::smatch&) { usage(*s, req, res); });
  router.get("/api/cli/v1/capabilities",
             [s](const Request& req, Response& res, const std::smatch&) { capabilities(*s, req, res); });
}

}  // namespace tarn::mock
