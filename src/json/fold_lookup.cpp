/*
 * Finds a member by its exact key or, failing that, by a key equal under case folding, then reads
 * it into a typed field. An absent or null member leaves the field unchanged, as in the strict
 * readers. Messages always join type and key with a dot and name float64 or int as the wanted
 * type.
 */
#include "json/fold_lookup.h"

#include <cmath>

#include "json/fields.h"
#include "util/case_fold.h"

namespace tarn::json {

namespace {

Error folded_mismatch(const Value& v, std::string_view type, std::string_view key, std::string_view want) {
  return Error::plain("json: cannot unmarshal " + std::string(kind_name(v)) + " into " + std::string(type) + "." +
                      std::string(key) + " of type " + std::string(want));
}

}  // namespace

const Value* find_folded(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  // An exact match wins even when another member also folds equal; otherwise the first folded
  // match in the object's member order is returned.
  if (const Value* exact = object.find(key)) return exact;
  for (const Member& m : object.as_object()) {
    if (text::equal_fold(m.key(), key)) return &m.value;
  }
  return nullptr;
}

Error read_folded_string(const Value& object, std::string_view key, std::string_view type, std::string& out) {
  const Value* v = find_folded(object, key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return folded_mismatch(*v, type, key, "string");
  out = std::string(v->as_string());
  return {};
}

Error read_folded_number(const Value& object, std::string_view key, std::string_view type, double& out) {
  const Value* v = find_folded(object, key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_number()) return folded_mismatch(*v, type, key, "float64");
  out = v->as_number();
  return {};
}

Error read_folded_integer(const Value& object, std::string_view key, std::string_view type, long long& out) {
  const Value* v = find_folded(object, key);
  if (v == nullptr || v->is_null()) return {};
  // as_number is called only on numbers; a non-number is refused by the test below whatever n
  // holds.
  double n = v->is_number() ? v->as_number() : 0.5;
  // Same whole-number and range rules as read_integer, but the message names int rather than
  // integer.
  if (!v->is_number() || std::trunc(n) != n || n < -9.2233720368547758e18 || n >= 9.2233720368547758e18) {
    return folded_mismatch(*v, type, key, "int");
  }
  out = static_cast<long long>(n);
  return {};
}

}  // namespace tarn::json
