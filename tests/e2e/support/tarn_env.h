// A private world for running the tarn binary: its own configuration
// directory, HOME and runtime directory (so no session bus and no keyring
// of the user is ever reached), and the service host set to a mock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "credentials/store.h"
#include "support/child_process.h"
#include "process.h"

namespace tarn::e2e {

class TarnEnv {
 public:
  // `host` becomes TARN_API_URL.
  explicit TarnEnv(const std::string& host);

  // The environment tarn gets; tests may change it.
  std::map<std::string, std::string> env;

  std::string config_dir() const { return root_.path() + "/config"; }
  std::string path(const std::string& name) const { return root_.path() + "/" + name; }

  ProcessResult run(const std::vector<std::string>& words, const std::string& input = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // For tests that run several at once, or interrupt one.
  std::unique_ptr<Process> start(const std::vector<std::string>& words) const;

  // Stores a session in credentials.json as tarn would without a keyring.
  void store_session(const std::string& host, const credentials::Credentials& session) const;
  // Makes `host` the configured host with `slug` its selected project, as
  // `tarn projects use SLUG` against that host leaves the configuration.
  void select_project(const std::string& host, const std::string& slug) const;
  // A file of the configuration directory, empty when missing.
  std::string config_file(const std::string& name) const;

  // Lets tarn reach the session bus (and keyring) of this process; for
  // the keyring tests that run inside their own private bus.
  void use_session_bus();

 private:
  TempDir root_;
};

// The version string of the binary under test, as in its User-Agent.
std::string tarn_version();

}  // namespace tarn::e2e
