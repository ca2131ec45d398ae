/*
 * Checks that redact_input replaces the value under every key whose lower-case form holds a secret
 * word, inside objects, arrays and arrays of arrays, leaving its argument unchanged. It also
 * checks that a body nested about ten thousand levels deep is redacted on a 128 KiB stack.
 */
#include "runner/redact_input.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"
#include "testing/small_stack.h"

namespace tarn::runner {
namespace {

// Matching ignores case ("Client_Secret", "AccessToken"), and a whole object or a null is
// replaced, not walked.
TEST(RedactInput, SecretLookingKeysAtAnyDepth) {
  auto body = json::parse(R"({
    "api_key": "k1",
    "title": "Launch",
    "nested": {"Client_Secret": {"a": 1}, "keep": "me"},
    "items": [{"token": 5, "name": "n"}, [{"password": "p"}, "plain"], 7],
    "AccessToken": null
  })");
  ASSERT_TRUE(body);
  const std::string before = json::compact(*body);
  json::Object redacted = redact_input(body->as_object());
  EXPECT_EQ(json::compact(redacted),
            R"({"AccessToken":"[redacted]","api_key":"[redacted]",)"
            R"("items":[{"name":"n","token":"[redacted]"},[{"password":"[redacted]"},"plain"],7],)"
            R"("nested":{"Client_Secret":"[redacted]","keep":"me"},"title":"Launch"})");
  // redact_input works on a copy, so the parsed body must encode as before.
  EXPECT_EQ(json::compact(*body), before) << "the body itself is unchanged";
}

TEST(RedactInput, DeepInputNeedsNoStack) {
  std::string text;
  for (int i = 0; i < 4999; ++i) text += "{\"a\":[";
  text += "{\"token\":1}";
  for (int i = 0; i < 4999; ++i) text += "]}";
  std::string redacted;
  ASSERT_TRUE(testing::run_with_stack(128 * 1024, [&] {
    auto body = json::parse(text);
    if (body) redacted = json::compact(redact_input(body->as_object()));
  }));
  // Compact output keeps the input's bytes except the value 1 (one byte), which becomes
  // "[redacted]" with its quotes (12 bytes): text.size() - 1 + 12.
  EXPECT_EQ(redacted.size(), text.size() - 1 + std::string("\"[redacted]\"").size());
  EXPECT_NE(redacted.find("{\"token\":\"[redacted]\"}"), std::string::npos);
}

}  // namespace
}  // namespace tarn::runner
