#include "mcp/json_rpc.h"

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::mcp {

namespace {

bool valid_id(const json::Value& id) { return id.is_string() || id.is_number(); }

Decoded malformed(int code, std::string message, json::Value id = nullptr) {
  Decoded d;
  d.malformed = Malformed{RpcError{code, std::move(message), nullptr}, std::move(id)};
  return d;
}

}  // namespace

Decoded decode_message(std::string_view line) {
  auto parsed = json::parse(line);
  if (!parsed) return malformed(kParseError, "parse error: " + parsed.error().message());
  json::Value& value = *parsed;
  if (value.is_array()) return malformed(kInvalidRequest, "batches are not supported; send one message per line");
  if (!value.is_object()) return malformed(kInvalidRequest, "a message must be a JSON object");

  const json::Value* id = value.find("id");
  json::Value answer_id = id != nullptr && valid_id(*id) ? *id : json::Value();
  const json::Value* version = value.find("jsonrpc");
  if (version == nullptr || !version->is_string() || version->as_string() != "2.0") {
    return malformed(kInvalidRequest, "jsonrpc must be \"2.0\"", answer_id);
  }
  const json::Value* method = value.find("method");
  if (method == nullptr) {
    if (id != nullptr && (value.find("result") != nullptr || value.find("error") != nullptr)) {
      Decoded d;
      const json::Value* result = value.find("result");
      d.message = Message{Message::Kind::Response, answer_id, {}, nullptr, result != nullptr ? *result : nullptr};
      return d;
    }
    return malformed(kInvalidRequest, "a request needs a method", answer_id);
  }
  if (!method->is_string() || method->as_string().empty()) {
    return malformed(kInvalidRequest, "method must be a non-empty text", answer_id);
  }
  if (id != nullptr && !valid_id(*id)) {
    return malformed(kInvalidRequest, "id must be a text or a number");
  }
  const json::Value* params = value.find("params");
  if (params != nullptr && !params->is_object()) {
    return malformed(kInvalidParams, "params must be an object", answer_id);
  }
  Message m;
  m.kind = id != nullptr ? Message::Kind::Request : Message::Kind::Notification;
  m.id = answer_id;
  m.method = std::string(method->as_string());
  m.params = params != nullptr ? *params : json::Value();
  Decoded d;
  d.message = std::move(m);
  return d;
}

std::string encode_result(const json::Value& id, json::Value result) {
  return json::encode(json::Object::record({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

std::string encode_error(const json::Value& id, const RpcError& error) {
  json::Object body = json::Object::record({{"code", error.code}, {"message", error.message}});
  if (!error.data.is_null()) body.set("data", error.data);
  return json::encode(json::Object::record({{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(body)}}));
}

std::string encode_notification(std::string_view method, json::Value params) {
  return json::encode(
      json::Object::record({{"jsonrpc", "2.0"}, {"method", json::Value(method)}, {"params", std::move(params)}}));
}

std::string encode_request(const json::Value& id, std::string_view method, json::Value params) {
  return json::encode(json::Object::record(
      {{"jsonrpc", "2.0"}, {"id", id}, {"method", json::Value(method)}, {"params", std::move(params)}}));
}

}  // namespace tarn::mcp
