/*
 * Parses the route catalog, a JSON object mapping each route key to an entry, into a RouteTable of
 * Shape values, and turns a Shape back into JSON. Every entry field is optional: an absent or null
 * field leaves its Shape member empty, while a field of the wrong type makes read_shape return an
 * error naming the route and the field. The entry's body object is moved out of the parsed
 * document instead of being copied, which is why read_shape takes a non-const value.
 */
#include "catalog/shape.h"

#include <utility>

#include "json/parse.h"
#include "util/try.h"

namespace tarn::catalog {
namespace {

json::Value shape_string_list(const std::vector<std::string>& items) {
  json::Array out;
  out.reserve(items.size());
  for (const std::string& item : items) out.emplace_back(item);
  return out;
}

// Produces e.g. `route catalog: /api/x: "methods" must be a list of texts`.
Error wrong_type(std::string_view path, std::string_view key, std::string_view expected) {
  return Error::plain("route catalog: " + std::string(path) + ": \"" + std::string(key) +
                      "\" must be " + std::string(expected));
}

// Reads an optional list of texts; false when `value` is not one.
bool read_strings(const json::Value* value, std::vector<std::string>& out) {
  // Absent or null counts as success and leaves `out` as it was.
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_array()) return false;
  out.reserve(value->as_array().size());
  for (const json::Value& item : value->as_array()) {
    // One non-text item rejects the whole list; items read before it stay in `out`, but the caller
    // then returns an error instead of the shape.
    if (!item.is_string()) return false;
    out.emplace_back(item.as_string());
  }
  return true;
}

bool read_string(const json::Value* value, std::string& out) {
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = std::string(value->as_string());
  return true;
}

Result<Shape> read_shape(std::string_view path, json::Value& value) {
  if (!value.is_object()) return wrong_type(path, "entry", "an object");
  Shape shape;
  if (!read_strings(value.find("methods"), shape.methods)) return wrong_type(path, "methods", "a list of texts");
  if (!read_strings(value.find("query"), shape.query)) return wrong_type(path, "query", "a list of texts");
  if (json::Value* body = value.find("body"); body != nullptr && !body->is_null()) {
    if (!body->is_object()) return wrong_type(path, "body", "an object");
    // Moving is possible because the parsed document is owned by parse_routes and this entry's
    // body is not read again.
    shape.body = std::move(body->as_object());
  }
  if (!read_strings(value.find("form"), shape.form)) return wrong_type(path, "form", "a list of texts");
  if (!read_string(value.find("handler"), shape.handler)) return wrong_type(path, "handler", "a text");
  if (!read_string(value.find("source"), shape.source)) return wrong_type(path, "source", "a text");
  return shape;
}

}  // namespace

json::Value Shape::to_json() const {
  // methods, query, handler and source are always written, even when empty; body and form only
  // when they hold something.
  json::Object out = json::Object::record();
  out.set("methods", shape_string_list(methods));
  out.set("query", shape_string_list(query));
  if (!body.empty()) out.set("body", body);
  if (!form.empty()) out.set("form", shape_string_list(form));
  out.set("handler", handler);
  out.set("source", source);
  return out;
}

Result<RouteTable> parse_routes(std::string_view document) {
  Result<json::Value> parsed = json::parse(document);
  // Parse errors are wrapped with "route catalog" as context.
  if (!parsed) return parsed.error().wrap("route catalog");
  if (!parsed->is_object()) return Error::plain("route catalog: the document must be an object");
  RouteTable table;
  for (json::Member& member : parsed->as_object()) {
    // Entries are read in the document's own member order, each under its key as the route path
    // for error messages.
    TRY_ASSIGN(Shape shape, read_shape(member.key(), member.value));
    table.emplace(std::string(member.key()), std::move(shape));
  }
  return table;
}

}  // namespace tarn::catalog
