// tarn-mock: a local stand-in for the Tarn service and its identity
// provider, for tests. Usage: tarn-mock [--port N] [--exit-on-stdin-close]
// (port 0 or none: any free port). It listens on 127.0.0.1 and writes the
// port and a newline on standard output.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "mock_state.h"
#include "routes.h"
#include "util/strings.h"

namespace {

bool is_control(const std::string& path) { return tarn::starts_with(path, "/__mock/"); }

std::string query_of(const std::string& target) {
  std::size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  bool exit_on_stdin_close = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (tarn::starts_with(arg, "--port=")) {
      port = std::atoi(arg.c_str() + 7);
    } else if (arg == "--exit-on-stdin-close") {
      exit_on_stdin_close = true;
    } else {
      std::fprintf(stderr, "usage: tarn-mock [--port N] [--exit-on-stdin-close]\n");
      return 2;
    }
  }

  tarn::mock::MockState state;
  httplib::Server server;

  // Scripted answers win over every route.
  server.set_pre_routing_handler([&state](const httplib::Request& req, httplib::Response& res) {
    if (is_control(req.path)) return httplib::Server::HandlerResponse::Unhandled;
    auto script = state.take_script(req.method, req.path);
    if (!script) return httplib::Server::HandlerResponse::Unhandled;
    if (script->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script->delay_ms));
    res.status = script->status;
    for (const auto& [name, value] : script->headers) res.set_header(name, value);
    res.set_content(script->body, script->content_type);
    return httplib::Server::HandlerResponse::Handled;
  });
  // Recorded before the answer is sent, so a test that has its answer
  // always finds the request in the log.
  server.set_post_routing_handler([&state](const httplib::Request& req, httplib::Response& res) {
    if (is_control(req.path)) return;
    tarn::mock::RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.query = query_of(req.target);
    for (const auto& [name, value] : req.headers) {
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      r.headers.emplace_back(name, value);
    }
    r.body = req.body;
    r.status = res.status;
    state.record(std::move(r));
  });

  tarn::mock::register_control_routes(server, state);
  tarn::mock::register_auth_routes(server, state);

  int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "tarn-mock: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::cout << bound << std::endl;

  // A test that started us holds our standard input; when that test goes
  // away, even by crashing, so do we.
  if (exit_on_stdin_close) {
    std::thread([&server] {
      char buffer[256];
      while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
      }
      server.stop();
    }).detach();
  }

  server.listen_after_bind();
  return 0;
}
