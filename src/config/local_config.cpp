/*
 * Reads and writes config.json: the last host, the project selected for each host, and a view
 * preference. `from_json` accepts a null document and files written before per-host selections
 * existed. `set_project` moves an older single selection into the per-host map, so `to_json` never
 * writes it back. Loading and saving go through the configuration directory and wrap errors with
 * "read config".
 */
#include "config/local_config.h"

#include "config/config_dir.h"
#include "json/encode.h"
#include "json/parse.h"
#include "util/files.h"
#include "util/try.h"

namespace tarn::config {

// Once the map exists, the older host/project pair is ignored, even when the run host has no
// entry. Hosts are compared exactly.
std::string LocalConfig::project_for(const std::string& run_host) const {
  if (projects) {
    auto it = projects->find(run_host);
    return it == projects->end() ? std::string() : it->second;
  }
  return host == run_host ? project : std::string();
}

// On the first call, the map is created and seeded with the older selection. Clearing `project`
// afterwards keeps that selection from being written back.
void LocalConfig::set_project(const std::string& run_host, const std::string& slug) {
  if (!projects) {
    projects.emplace();
    if (!host.empty() && !project.empty()) (*projects)[host] = project;
  }
  (*projects)[run_host] = slug;
  project.clear();
  host = run_host;
}

// Empty fields and an empty map are left out of the record. The map's entries come out in std::map
// key order.
json::Value LocalConfig::to_json() const {
  json::Object record = json::Object::record();
  if (!host.empty()) record.set("host", host);
  if (!project.empty()) record.set("project", project);
  if (projects && !projects->empty()) {
    json::Object map;
    for (const auto& [h, slug] : *projects) map.set(h, slug);
    record.set("projects", std::move(map));
  }
  if (!view.empty()) record.set("view", view);
  return record;
}

namespace {

Error type_error(const json::Value& v, std::string_view field, std::string_view type) {
  return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(v)) + " into config field " +
                      std::string(field) + " of type " + std::string(type));
}

}  // namespace

// A null document gives an empty configuration. Host and project may each be null or a string; any
// other type fails with the field's name.
Result<LocalConfig> LocalConfig::from_json(const json::Value& value) {
  LocalConfig config;
  if (value.is_null()) return config;
  if (!value.is_object()) return type_error(value, "config", "object");
  for (const char* field : {"host", "project"}) {
    const json::Value* v = value.find(field);
    if (v == nullptr || v->is_null()) continue;
    if (!v->is_string()) return type_error(*v, field, "string");
    (std::string_view(field) == "host" ? config.host : config.project) = v->as_string();
  }
  // A preference: a value this client cannot read is ignored, as unknown
  // keys are, rather than failing every command.
  if (const json::Value* v = value.find("view"); v != nullptr && v->is_string()) config.view = v->as_string();
  // A null slug becomes an empty one, that is, a cleared selection. Any other non-string fails and
  // names the `projects` field.
  if (const json::Value* map = value.find("projects"); map != nullptr && !map->is_null()) {
    if (!map->is_object()) return type_error(*map, "projects", "map[string]string");
    config.projects.emplace();
    for (const json::Member& m : map->as_object()) {
      if (m.value.is_null()) {
        (*config.projects)[std::string(m.key())] = "";
        continue;
      }
      if (!m.value.is_string()) return type_error(m.value, "projects", "string");
      (*config.projects)[std::string(m.key())] = std::string(m.value.as_string());
    }
  }
  return config;
}

// No file gives a default configuration. Parse and type errors both get the "read config" prefix.
Result<LocalConfig> load_local_config(const Environment& env) {
  TRY_ASSIGN(auto path, config_path(env));
  TRY_ASSIGN(auto bytes, read_file_if_present(path));
  if (!bytes) return LocalConfig{};
  auto value = json::parse(*bytes);
  if (!value) return value.error().wrap("read config");
  auto config = LocalConfig::from_json(*value);
  if (!config) return config.error().wrap("read config");
  return config;
}

// The directory is created private first, then config.json is replaced through a temporary file
// named with the given prefix and suffix.
Error save_local_config(const Environment& env, const LocalConfig& config) {
  TRY_ASSIGN(auto dir, config_directory(env));
  TRY(ensure_private_directory(dir));
  return replace_file_atomically(dir, "config.json", "config-", ".json", json::indented(config.to_json()));
}

}  // namespace tarn::config
