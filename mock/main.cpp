// tarn-mock: a local stand-in for the Tarn service and its identity
// provider, for tests. Usage: tarn-mock [--port N] [--exit-on-stdin-close]
// [--tls-cert FILE --tls-key FILE] (port 0 or none: any free port; with a
// certificate and key it speaks HTTPS). It listens on 127.0.0.1 and writes
// the port and a newline on standard output.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "mock_state.h"
#include "router.h"
#include "routes.h"
#include "util/strings.h"

int main(int argc, char** argv) {
  int port = 0;
  bool exit_on_stdin_close = false;
  std::string tls_cert;
  std::string tls_key;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (tarn::starts_with(arg, "--port=")) {
      port = std::atoi(arg.c_str() + 7);
    } else if (arg == "--exit-on-stdin-close") {
      exit_on_stdin_close = true;
    } else if (arg == "--tls-cert" && i + 1 < argc) {
      tls_cert = argv[++i];
    } else if (arg == "--tls-key" && i + 1 < argc) {
      tls_key = argv[++i];
    } else {
      std::fprintf(stderr, "usage: tarn-mock [--port N] [--exit-on-stdin-close] [--tls-cert FILE --tls-key FILE]\n");
      return 2;
    }
  }

  tarn::mock::MockState state;
  std::unique_ptr<httplib::Server> tls_or_plain;
  if (!tls_cert.empty() || !tls_key.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(tls_cert.c_str(), tls_key.c_str());
    if (!tls->is_valid()) {
      std::fprintf(stderr, "tarn-mock: cannot use the certificate %s and key %s\n", tls_cert.c_str(), tls_key.c_str());
      return 1;
    }
    tls_or_plain = std::move(tls);
  } else {
    tls_or_plain = std::make_unique<httplib::Server>();
  }
  httplib::Server& server = *tls_or_plain;
  // Answers leave at once: without TCP_NODELAY the small writes of one
  // answer wait on the client's delayed acknowledgement (about 40 ms a
  // request on a reused connection).
  server.set_tcp_nodelay(true);
  // One connection serves a client's whole run (an --all over many pages,
  // a watch), as a real service's would. An idle connection holds a worker
  // until it closes, so there are workers to spare for concurrent clients.
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(300);
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };

  tarn::mock::Router router;
  tarn::mock::register_control_routes(router, state);
  tarn::mock::register_auth_routes(router, state);
  tarn::mock::register_diagnostics_routes(router, state);
  tarn::mock::register_account_routes(router, state);
  tarn::mock::register_data_routes(router, state);
  tarn::mock::register_runner_routes(router, state);
  tarn::mock::register_chart_routes(router, state);
  tarn::mock::register_visual_routes(router, state);
  router.install(server, state);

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
