#include "router.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "multipart.h"
#include "util/strings.h"

namespace tarn::mock {

namespace {

bool is_control(const std::string& path) { return starts_with(path, "/__mock/"); }

std::string query_of(const std::string& target) {
  std::size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

void record(MockState& state, const httplib::Request& req, const httplib::Response& res) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  r.query = query_of(req.target);
  r.client_port = req.remote_port;
  for (const auto& [name, value] : req.headers) {
    // The server library's own notes about the connection.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    if (name == kMultipartTypeHeader) continue;
    // A multipart request's type as the client sent it.
    if (name == "Content-Type" && req.has_header(kMultipartTypeHeader)) {
      r.headers.emplace_back(name, req.get_header_value(kMultipartTypeHeader));
      continue;
    }
    r.headers.emplace_back(name, value);
  }
  r.body = req.body;
  r.status = res.status;
  state.record(std::move(r));
}

// `text` as one gzip member.
std::string gzipped(const std::string& text) {
  std::string out;
  httplib::detail::gzip_compressor compressor;
  compressor.compress(text.data(), text.size(), true, [&](const char* data, std::size_t n) {
    out.append(data, n);
    return true;
  });
  return out;
}

}  // namespace

void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back(Route{method, std::regex(pattern), std::move(handler), nullptr});
}

void Router::get_when(const std::string& pattern, std::function<bool(const httplib::Request&)> when, Handler handler) {
  routes_.push_back(Route{"GET", std::regex(pattern), std::move(handler), std::move(when)});
}

void Router::dispatch(MockState& state, const httplib::Request& req, httplib::Response& res) const {
  if (!is_control(req.path)) {
    if (auto script = state.take_script(req.method, req.path)) {
      if (script->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script->delay_ms));
      res.status = script->status;
      for (const auto& [name, value] : script->headers) res.set_header(name, value);
      if (script->gzip) res.set_header("Content-Encoding", "gzip");
      if (script->body_pieces > 1 || !script->compress || script->gzip) {
        // A slow body: the head at once, then the pieces one by one. (A
        // body of known length given piece by piece is never compressed.)
        std::shared_ptr<const std::string> body =
            script->gzip ? std::make_shared<const std::string>(gzipped(*script->body)) : script->body;
        const std::size_t piece = (body->size() + static_cast<std::size_t>(script->body_pieces) - 1) /
                                  static_cast<std::size_t>(script->body_pieces);
        const int delay = script->piece_delay_ms;
        res.set_content_provider(body->size(), script->content_type,
                                 [body, piece, delay](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                                   std::size_t n = std::min(piece, body->size() - offset);
                                   return sink.write(body->data() + offset, n);
                                 });
      } else {
        res.set_content(*script->body, script->content_type);
      }
      record(state, req, res);
      return;
    }
  }
  bool path_known = false;
  for (const Route& route : routes_) {
    std::smatch match;
    if (!std::regex_match(req.path, match, route.pattern)) continue;
    path_known = true;
    if (route.method != req.method) continue;
    if (route.when && !route.when(req)) continue;
    route.handler(req, res, match);
    if (!is_control(req.path)) record(state, req, res);
    return;
  }
  if (path_known) {
    reply_error(res, 405, "method_not_allowed", "Method not allowed");
  } else {
    reply_error(res, 404, "not_found", "No such route in tarn-mock: " + req.method + " " + req.path);
  }
  if (!is_control(req.path)) record(state, req, res);
}

void Router::install(httplib::Server& server, MockState& state) {
  // The library's multipart parser reads only `name="..."` first and
  // quoted, where servers accept any order and bare values. Multipart
  // bodies are therefore read as they are and parsed by the routes
  // (multipart_parts); the request object is the library's own, not const.
  server.set_pre_routing_handler([&state](const httplib::Request& req, httplib::Response& res) {
    // A client told to use the mock as its proxy asks it for a tunnel to
    // an https host. The mock opens none, but notes whom it was asked for.
    if (req.method == "CONNECT") {
      reply_error(res, 403, "forbidden", "tarn-mock opens no tunnels");
      record(state, req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.is_multipart_form_data()) {
      auto& request = const_cast<httplib::Request&>(req);
      std::string type = request.get_header_value("Content-Type");
      request.headers.erase("Content-Type");
      request.headers.emplace("Content-Type", "application/octet-stream");
      request.headers.emplace(kMultipartTypeHeader, type);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto handler = [this, &state](const httplib::Request& req, httplib::Response& res) { dispatch(state, req, res); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
}

}  // namespace tarn::mock
