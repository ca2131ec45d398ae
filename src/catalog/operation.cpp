/*
 * Builds the two JSON views of an Operation: to_json makes a record object whose keys follow the
 * order of the set calls, and summary_json a plain object with five keys.
 */
#include "catalog/operation.h"

namespace tarn::catalog {
namespace {

// Each item becomes one JSON string, in the same order.
json::Value string_list(const std::vector<std::string>& items) {
  json::Array out;
  out.reserve(items.size());
  for (const std::string& item : items) out.emplace_back(item);
  return out;
}

}  // namespace

json::Value Operation::to_json() const {
  json::Object out = json::Object::record();
  out.set("id", id);
  out.set("command", command);
  out.set("description", description);
  // aliases, form_fields and body_defaults are left out when empty, so a reader must take their
  // absence as empty; query_parameters is always present, even as [].
  if (!aliases.empty()) out.set("aliases", string_list(aliases));
  out.set("method", method);
  out.set("path", path);
  out.set("project_scoped", project);
  out.set("effect", effect);
  out.set("query_parameters", string_list(query));
  out.set("input_schema", input);
  if (!form.empty()) out.set("form_fields", string_list(form));
  if (!defaults.empty()) out.set("body_defaults", defaults);
  out.set("source", source);
  out.set("idempotency_supported", idempotency);
  out.set("validation", validation);
  return out;
}

json::Value Operation::summary_json() const {
  return json::Object{
      {"id", id},
      {"command", command},
      {"effect", effect},
      {"project_scoped", project},
      {"idempotency_supported", idempotency},
  };
}

}  // namespace tarn::catalog
