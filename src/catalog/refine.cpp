/*
 * Adds hand-written schema constraints to an operation's input object in place. refine empties the
 * properties of every GET and returns at once; for other methods it applies rules matched by path
 * or id: the publication create gets a platform enum, a required list and a closed body, the
 * publication update keeps only three fields, the channel and dashboard view updates get required
 * lists, and topic actions and any visibility property get enums. The enum and field helpers first
 * locate the "properties" object and change nothing when it, or the named property, is not an
 * object. The result reports whether properties was replaced rather than edited.
 */
#include "catalog/refine.h"

#include <initializer_list>
#include <string_view>

namespace tarn::catalog {
namespace {

constexpr std::string_view kPublications = "/api/publishing/publications";
constexpr std::string_view kContentTopics = "/api/content/topics";

// Builds a JSON array of texts, used both for "enum" lists and for "required" lists.
json::Value strings(std::initializer_list<std::string_view> items) {
  json::Array out;
  for (std::string_view item : items) out.emplace_back(item);
  return out;
}

// Null when input has no "properties" or it is not an object, e.g. {"properties":[1]}; callers
// then leave the schema as is.
json::Object* properties_of(Operation& op) {
  json::Value* properties = op.input.find("properties");
  return properties != nullptr && properties->is_object() ? &properties->as_object() : nullptr;
}

// Sets "enum" inside the property `name` when that property is an object.
void set_enum(Operation& op, std::string_view name, std::initializer_list<std::string_view> values) {
  json::Object* properties = properties_of(op);
  if (properties == nullptr) return;
  json::Value* property = properties->find(name);
  // A non-object property such as "platform":"x" is left alone, while the caller's other rules
  // still apply.
  if (property == nullptr || !property->is_object()) return;
  property->as_object().set("enum", strings(values));
}

// With additionalProperties false the body rejects any field not listed in properties.
void close_body(Operation& op) { op.input.set("additionalProperties", false); }

// Only these three fields of a publication may change after creation.
void keep_editable_publication_fields(Operation& op) {
  json::Object kept;
  const json::Object* old = properties_of(op);
  for (std::string_view name : {"account_id", "internal_title", "goal"}) {
    const json::Value* value = old != nullptr ? old->find(name) : nullptr;
    // A missing field is written as a JSON null rather than dropped, so the update always names
    // all three fields.
    kept.set(name, value != nullptr ? *value : json::Value());
  }
  // The whole map is replaced, dropping every other field; because the operation now has a map of
  // its own, PATCH returns true.
  op.input.set("properties", std::move(kept));
}

}  // namespace

bool refine(Operation& op) {
  // Reads send no body, so properties becomes empty; other keys such as "required" stay. The early
  // return keeps every later rule off GET.
  if (op.method == "GET") {
    op.input.set("properties", json::Object());
    return true;
  }
  bool own_properties = false;
  // Methods other than POST and PATCH on this path, such as DELETE, pass through this block
  // unchanged.
  if (op.path == kPublications) {
    if (op.method == "POST") {
      set_enum(op, "platform", {"x", "tiktok", "instagram"});
      op.input.set("required", strings({"platform"}));
      close_body(op);
    } else if (op.method == "PATCH") {
      keep_editable_publication_fields(op);
      close_body(op);
      own_properties = true;
    }
  }
  if (op.id == "publishing.channels.update") {
    op.input.set("required", strings({"content_item_id", "platform", "expected_version"}));
    set_enum(op, "platform", {"x", "tiktok", "instagram"});
    close_body(op);
  }
  // Only "required" is set, so this body stays open to extra fields.
  if (op.id == "dashboard.views.update") op.input.set("required", strings({"expected_revision"}));
  if (op.path == kContentTopics) set_enum(op, "action", {"analyse", "save", "merge", "assign"});
  // Matches any operation whose properties hold "visibility", whatever its path or id.
  if (json::Object* properties = properties_of(op); properties != nullptr && properties->contains("visibility")) {
    set_enum(op, "visibility", {"personal", "project"});
  }
  return own_properties;
}

}  // namespace tarn::catalog
