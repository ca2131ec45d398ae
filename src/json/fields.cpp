/*
 * Reads single members of a decoded object into fields the caller owns. An absent or null member
 * leaves the field as it was. A member of another kind returns an error naming the record, the key
 * and the wanted type. expect_object checks the record itself before its members are read.
 */
#include "json/fields.h"

#include <cmath>

namespace tarn::json {

namespace {

// With type "order" and key "id", a string member gives "json: cannot unmarshal string into
// order.id of type integer"; an empty key drops both the dot and the key.
Error mismatch(const Value& v, std::string_view type, std::string_view key, std::string_view want) {
  std::string into = std::string(type);
  if (!key.empty()) into += "." + std::string(key);
  return Error::plain("json: cannot unmarshal " + std::string(kind_name(v)) + " into " + into + " of type " +
                      std::string(want));
}

}  // namespace

Error expect_object(const Value& value, std::string_view type) {
  if (value.is_object() || value.is_null()) return {};
  return mismatch(value, type, {}, "object");
}

Error read_string(const Value& object, std::string_view key, std::string_view type, std::string& out) {
  const Value* v = object.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return mismatch(*v, type, key, "string");
  out = std::string(v->as_string());
  return {};
}

Error read_integer(const Value& object, std::string_view key, std::string_view type, long long& out) {
  const Value* v = object.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_number()) return mismatch(*v, type, key, "integer");
  double n = v->as_number();
  // 1.5 fails the whole-number test and 1e19 lies outside the range of long long, so the cast
  // below only sees values that long long can hold.
  if (std::trunc(n) != n || n < -9.2233720368547758e18 || n >= 9.2233720368547758e18) {
    return mismatch(*v, type, key, "integer");
  }
  out = static_cast<long long>(n);
  return {};
}

}  // namespace tarn::json
