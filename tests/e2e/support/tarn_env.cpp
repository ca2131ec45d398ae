#include "support/tarn_env.h"

#include <sys/stat.h>

#include <cstdlib>

#include "config/local_config.h"
#include "credentials/credentials_file.h"
#include "support/build_paths.h"
#include "util/environment.h"
#include "util/files.h"

namespace tarn::e2e {

TarnEnv::TarnEnv(const std::string& host) {
  ::mkdir(path("home").c_str(), 0700);
  ::mkdir(path("run").c_str(), 0700);
  env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", path("home")},
      {"XDG_RUNTIME_DIR", path("run")},
      {"TARN_CONFIG_DIR", config_dir()},
      {"TARN_API_URL", host},
      {"LANG", "C.UTF-8"},
  };
}

ProcessResult TarnEnv::run(const std::vector<std::string>& words, const std::string& input,
                           std::chrono::milliseconds limit) const {
  std::vector<std::string> argv{TARN_BINARY};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_process(argv, env, input, limit);
}

std::unique_ptr<Process> TarnEnv::start(const std::vector<std::string>& words) const {
  std::vector<std::string> argv{TARN_BINARY};
  argv.insert(argv.end(), words.begin(), words.end());
  return std::make_unique<Process>(argv, env);
}

void TarnEnv::store_session(const std::string& host, const credentials::Credentials& session) const {
  MapEnvironment file_env;
  file_env.set("TARN_CONFIG_DIR", config_dir());
  (void)credentials::CredentialsFile(file_env).save(host, session.access_token, session.refresh_token);
}

void TarnEnv::select_project(const std::string& host, const std::string& slug) const {
  MapEnvironment file_env;
  file_env.set("TARN_CONFIG_DIR", config_dir());
  config::LocalConfig config;
  config.host = host;
  config.set_project(host, slug);
  (void)config::save_local_config(file_env, config);
}

std::string TarnEnv::config_file(const std::string& name) const {
  auto text = read_file(config_dir() + "/" + name);
  return text ? *text : std::string();
}

void TarnEnv::use_session_bus() {
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME", "XDG_DATA_HOME"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
}

std::string tarn_version() {
  ProcessResult r = run_process({TARN_BINARY, "version"}, {{"TARN_CONFIG_DIR", "/nonexistent-tarn-dir"}});
  std::string v = r.out.substr(r.out.find(' ') + 1);
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

}  // namespace tarn::e2e
