// config.json: the host of the last sign-in and the selected project per host.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "json/value.h"
#include "util/environment.h"
#include "util/error.h"

namespace tarn::config {

struct LocalConfig {
  std::string host;
  // An older single selection that belongs to `host`; read for
  // compatibility and always saved empty.
  std::string project;
  // Selected project slug per normalised host; an empty slug is a cleared
  // selection. Absent in files written before per-host selections existed.
  std::optional<std::map<std::string, std::string>> projects;
  // "human" when the person turned the human view on with `tarn view
  // human`; empty otherwise. Omitted from the file when empty.
  std::string view;

  // The project selected for `run_host` (may be empty).
  std::string project_for(const std::string& run_host) const;
  // Records `slug` (empty to clear) as the selection of `run_host`,
  // migrating an older single selection first.
  void set_project(const std::string& run_host, const std::string& slug);

  json::Value to_json() const;
  static Result<LocalConfig> from_json(const json::Value& value);
};

// A missing file gives an empty configuration.
Result<LocalConfig> load_local_config(const Environment& env);
// Replaces config.json atomically.
Error save_local_config(const Environment& env, const LocalConfig& config);

}  // namespace tarn::config
