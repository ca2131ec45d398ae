#include "support/mock_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client/transport.h"
#include "json/encode.h"
#include "json/parse.h"
#include "support/build_paths.h"

extern char** environ;

namespace tarn::e2e {

MockServer::MockServer(int port) { start(port, nullptr); }

MockServer::MockServer(const MockTls& tls) { start(0, &tls); }

void MockServer::start(int port, const MockTls* tls) {
  client::CurlOptions options;
  if (tls != nullptr) {
    tls_ = true;
    options.trust = client::CertificateSources{{tls->ca_file}, {}};
  }
  transport_ = std::make_unique<client::CurlTransport>(options);
  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::string program = TARN_MOCK_BINARY;
  std::vector<std::string> words{program, "--port", std::to_string(port), "--exit-on-stdin-close"};
  if (tls != nullptr) words.insert(words.end(), {"--tls-cert", tls->cert_file, "--tls-key", tls->key_file});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
  if (rc != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << program;
    return;
  }
  // The first line is the port.
  std::string line;
  while (line.find('\n') == std::string::npos) {
    pollfd fd{stdout_fd_, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) break;
    char buffer[64];
    ssize_t n = ::read(stdout_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) ADD_FAILURE() << "tarn-mock did not report its port";
}

MockServer::~MockServer() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

std::string MockServer::url() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

Result<std::string> MockServer::call(const std::string& method, const std::string& path, const std::string& body) {
  client::HttpRequest request;
  request.method = method;
  request.url = url() + path;
  request.body = body;
  request.timeout = std::chrono::seconds(10);
  if (!body.empty()) request.headers.set("Content-Type", "application/json");
  auto response = client::fetch(*transport_, Context::background(), request, 64 * 1024 * 1024);
  if (!response) return response.error();
  if (!response->head.ok()) return Error::plain("tarn-mock " + path + ": " + response->head.status_line() + " " + response->body);
  return std::move(response->body);
}

std::vector<json::Value> MockServer::requests() {
  auto body = call("GET", "/__mock/requests", "");
  if (!body) {
    ADD_FAILURE() << body.error().message();
    return {};
  }
  auto value = json::parse(*body);
  if (!value || !value->is_array()) return {};
  return value->as_array();
}

std::vector<json::Value> MockServer::requests_to(const std::string& method, const std::string& path) {
  std::vector<json::Value> out;
  for (const json::Value& r : requests()) {
    if (r.find("method")->as_string() == method && r.find("path")->as_string() == path) out.push_back(r);
  }
  return out;
}

void MockServer::settings(const json::Value& knobs) {
  if (auto r = call("POST", "/__mock/settings", json::compact(knobs)); !r) ADD_FAILURE() << r.error().message();
}

void MockServer::script(const json::Value& scripted) {
  if (auto r = call("POST", "/__mock/script", json::compact(scripted)); !r) ADD_FAILURE() << r.error().message();
}

credentials::Credentials MockServer::new_session() {
  auto body = call("POST", "/__mock/sessions", "{}");
  if (!body) {
    ADD_FAILURE() << body.error().message();
    return {};
  }
  auto value = json::parse(*body);
  if (!value) return {};
  return {std::string(value->find("access_token")->as_string()), std::string(value->find("refresh_token")->as_string())};
}

void MockServer::reset() {
  if (auto r = call("POST", "/__mock/reset", "{}"); !r) ADD_FAILURE() << r.error().message();
}

}  // namespace tarn::e2e
