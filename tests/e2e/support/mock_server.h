// tarn-mock for a test: started on a free port of 127.0.0.1, stopped when
// the object goes (or, should the test crash, when its standard input
// closes). The control calls steer it and read what the client sent.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "client/curl_transport.h"
#include "credentials/store.h"
#include "json/value.h"

namespace tarn::e2e {

// A server certificate and key, and the authority that signed them, for a
// mock that speaks HTTPS.
struct MockTls {
  std::string cert_file;
  std::string key_file;
  std::string ca_file;
};

class MockServer {
 public:
  // On `port`, or on a free one when it is 0.
  explicit MockServer(int port = 0);
  // HTTPS on a free port.
  explicit MockServer(const MockTls& tls);
  ~MockServer();
  MockServer(const MockServer&) = delete;
  MockServer& operator=(const MockServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (https with TLS), the host to give tarn.
  std::string url() const;

  // Every request received so far (control requests excluded), oldest
  // first, as objects with method, path, query, headers, body, status.
  std::vector<json::Value> requests();
  // Those of one method and path.
  std::vector<json::Value> requests_to(const std::string& method, const std::string& path);
  // Merges test knobs (null removes one); see mock/README.md.
  void settings(const json::Value& knobs);
  // Adds one scripted answer, or a list of them.
  void script(const json::Value& scripted);
  // A fresh signed-in session of the fixture user.
  credentials::Credentials new_session();
  void reset();

 private:
  void start(int port, const MockTls* tls);
  Result<std::string> call(const std::string& method, const std::string& path, const std::string& body);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  bool tls_ = false;
  std::unique_ptr<client::CurlTransport> transport_;
};

}  // namespace tarn::e2e
