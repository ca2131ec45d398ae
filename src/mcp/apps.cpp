#include "mcp/apps.h"

namespace tarn::mcp {

namespace {

json::Array mime_types() {
  json::Array types;
  types.push_back(json::Value(kAppMimeType));
  return types;
}

}  // namespace

bool renders_views(const json::Value& capabilities) {
  const json::Value* extensions = capabilities.is_object() ? capabilities.find("extensions") : nullptr;
  const json::Value* apps = extensions != nullptr && extensions->is_object() ? extensions->find(kAppsExtension) : nullptr;
  const json::Value* types = apps != nullptr && apps->is_object() ? apps->find("mimeTypes") : nullptr;
  if (types == nullptr || !types->is_array()) return false;
  for (const json::Value& type : types->as_array()) {
    if (type.is_string() && type.as_string() == kAppMimeType) return true;
  }
  return false;
}

json::Value apps_extension_settings() { return json::Object{{"mimeTypes", mime_types()}}; }

json::Value view_meta(std::string_view view_uri) {
  return json::Object::record({{"ui", json::Object{{"resourceUri", view_uri}}}, {"ui/resourceUri", view_uri}});
}

}  // namespace tarn::mcp
