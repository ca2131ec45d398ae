#include "json/parse.h"

#include <simdjson.h>

#include <vector>

#include "json/syntax.h"

namespace tarn::json {

namespace {

Value build(simdjson::dom::element e) {
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
      simdjson::dom::array a = e.get_array().value_unsafe();
      Array out;
      out.reserve(a.size());
      for (simdjson::dom::element item : a) out.push_back(build(item));
      return out;
    }
    case simdjson::dom::element_type::OBJECT: {
      simdjson::dom::object o = e.get_object().value_unsafe();
      std::vector<Member> members;
      members.reserve(o.size());
      for (simdjson::dom::key_value_pair field : o) members.push_back(Member{Value(field.key), build(field.value)});
      Object out;
      out.assign(std::move(members));
      return out;
    }
    case simdjson::dom::element_type::INT64: return Value(static_cast<double>(e.get_int64().value_unsafe()));
    case simdjson::dom::element_type::UINT64: return Value(static_cast<double>(e.get_uint64().value_unsafe()));
    case simdjson::dom::element_type::DOUBLE: return Value(e.get_double().value_unsafe());
    case simdjson::dom::element_type::STRING: return Value(e.get_string().value_unsafe());
    case simdjson::dom::element_type::BOOL: return Value(e.get_bool().value_unsafe());
    case simdjson::dom::element_type::NULL_VALUE: return Value();
  }
  return Value();
}

Error describe(std::string_view text, simdjson::error_code code) {
  std::string message = syntax_error(text);
  if (message.empty()) {
    // Syntactically valid but refused (a number out of range, bad UTF-8).
    message = std::string("invalid JSON: ") + simdjson::error_message(code);
  }
  return Error::plain(std::move(message));
}

}  // namespace

Result<Value> parse(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto err = parser.parse(text.data(), text.size(), true).get(root)) return describe(text, err);
  return build(root);
}

bool valid(std::string_view text) { return syntax_error(text).empty(); }

}  // namespace tarn::json
