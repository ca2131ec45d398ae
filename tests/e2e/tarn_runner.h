// Runs build/tarn with a private configuration directory.
#pragma once

#include <string>
#include <vector>

#include "process.h"
#include "support/build_paths.h"

namespace tarn::e2e {

class Tarn {
 public:
  Tarn() { env_["TARN_CONFIG_DIR"] = config_.path(); }

  Outcome run(std::vector<std::string> args) const { return run_with(std::move(args), {}); }
  Outcome run_with(std::vector<std::string> args, const std::map<std::string, std::string>& extra_env,
                   const std::string& stdin_text = "") const {
    Invocation inv;
    inv.args = std::move(args);
    inv.env = env_;
    for (const auto& [k, v] : extra_env) inv.env[k] = v;
    inv.stdin_text = stdin_text;
    return run_program(TARN_BINARY, inv);
  }

  void set_env(const std::string& name, const std::string& value) { env_[name] = value; }
  const std::string& config_dir() const { return config_.path(); }

 private:
  TempDir config_;
  std::map<std::string, std::string> env_;
};

}  // namespace tarn::e2e
