#include "cli/command_facts.h"

namespace tarn::cli {

json::Value Listing::to_json() const {
  return json::Object::record({{"id", std::string(id)},
                               {"command", std::string(command)},
                               {"effect", std::string(effect)},
                               {"usage", std::string(usage)},
                               {"description", std::string(description)}});
}

json::Value result_schema(std::initializer_list<std::pair<const char*, const char*>> keys) {
  json::Object properties;
  for (const auto& [key, type] : keys) properties.set(key, json::Object{{"type", type}});
  return json::Object::record({{"type", "object"}, {"properties", std::move(properties)}});
}

json::Value contract_schema(const char* contract, std::initializer_list<std::pair<const char*, const char*>> keys) {
  json::Value schema = result_schema(keys);
  schema.as_object().find("properties")->as_object().set("contract", json::Object{{"const", contract}});
  return schema;
}

json::Value service_document_schema(const char* description) {
  return json::Object::record({{"type", "object"}, {"description", description}});
}

json::Value data_envelope_schema() {
  return contract_schema("tarn.cli.v1", {{"command", "string"},
                                         {"project", "string"},
                                         {"provenance", "object"},
                                         {"range", "object"}});
}

}  // namespace tarn::cli
