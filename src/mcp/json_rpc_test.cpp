#include "mcp/json_rpc.h"

#include <gtest/gtest.h>

namespace tarn::mcp {
namespace {

struct MalformedCase {
  const char* line;
  int code;
  const char* id;  // the encoded id answered to
};

TEST(JsonRpcDecode, MalformedLinesGetTheirErrorAndId) {
  const MalformedCase cases[] = {
      {"{not json", kParseError, "null"},
      {"[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}]", kInvalidRequest, "null"},
      {"42", kInvalidRequest, "null"},
      {"{\"id\":1,\"method\":\"ping\"}", kInvalidRequest, "1"},
      {"{\"jsonrpc\":\"1.0\",\"id\":\"a\",\"method\":\"ping\"}", kInvalidRequest, "\"a\""},
      {"{\"jsonrpc\":\"2.0\",\"id\":2}", kInvalidRequest, "2"},
      {"{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":7}", kInvalidRequest, "3"},
      {"{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"ping\"}", kInvalidRequest, "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":true,\"method\":\"ping\"}", kInvalidRequest, "null"},
      {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"ping\",\"params\":[1]}", kInvalidParams, "4"},
  };
  for (const MalformedCase& c : cases) {
    Decoded d = decode_message(c.line);
    ASSERT_TRUE(d.malformed.has_value()) << c.line;
    EXPECT_EQ(d.malformed->error.code, c.code) << c.line;
    std::string line = encode_error(d.malformed->id, d.malformed->error);
    EXPECT_NE(line.find(std::string("\"id\":") + c.id), std::string::npos) << line;
  }
}

TEST(JsonRpcDecode, KindsOfMessages) {
  Decoded request = decode_message(R"({"jsonrpc":"2.0","id":"r1","method":"tools/list","params":{}})");
  ASSERT_TRUE(request.message);
  EXPECT_EQ(request.message->kind, Message::Kind::Request);
  EXPECT_EQ(request.message->method, "tools/list");

  Decoded note = decode_message(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  ASSERT_TRUE(note.message);
  EXPECT_EQ(note.message->kind, Message::Kind::Notification);
  EXPECT_TRUE(note.message->params.is_null());

  Decoded response = decode_message(R"({"jsonrpc":"2.0","id":5,"result":{}})");
  ASSERT_TRUE(response.message);
  EXPECT_EQ(response.message->kind, Message::Kind::Response);
}

TEST(JsonRpcEncode, LinesCarryNoNewlineAndKeepTheIdKind) {
  std::string ok = encode_result(json::Value(7), json::Object{});
  EXPECT_EQ(ok, R"({"jsonrpc":"2.0","id":7,"result":{}})");
  std::string err = encode_error(json::Value("x"), RpcError{kMethodNotFound, "method not found: a<b", nullptr});
  EXPECT_EQ(err.find('\n'), std::string::npos);
  EXPECT_NE(err.find(R"("id":"x")"), std::string::npos);
  EXPECT_NE(err.find("-32601"), std::string::npos);
}

}  // namespace
}  // namespace tarn::mcp
