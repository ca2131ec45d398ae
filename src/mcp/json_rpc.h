// JSON-RPC 2.0 as the agent protocol frames it: one message per line, no
// batches, request ids that are texts or numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tarn::mcp {

// Standard JSON-RPC error codes and those the protocol adds.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kUnsupportedProtocolVersion = -32022;

struct RpcError {
  int code = kInternalError;
  std::string message;
  json::Value data;  // null: left out
};

// One decoded line.
struct Message {
  enum class Kind { Request, Notification, Response };
  Kind kind = Kind::Request;
  json::Value id;  // a text or a number; null for notifications
  std::string method;
  json::Value params;  // an object, or null when absent
  json::Value result;  // a response's result; null for an error response
};

// A line that is not a message: the error to answer with, and the id to
// answer to when one could be read (null otherwise).
struct Malformed {
  RpcError error;
  json::Value id;
};

struct Decoded {
  std::optional<Message> message;
  std::optional<Malformed> malformed;
};

Decoded decode_message(std::string_view line);

// Encoded lines, each without the final newline.
std::string encode_result(const json::Value& id, json::Value result);
std::string encode_error(const json::Value& id, const RpcError& error);
std::string encode_notification(std::string_view method, json::Value params);
std::string encode_request(const json::Value& id, std::string_view method, json::Value params);

}  // namespace tarn::mcp
