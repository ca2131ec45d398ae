#include "mcp/guards.h"

#include <gtest/gtest.h>

namespace tarn::mcp {
namespace {

catalog::Operation operation(std::string effect, bool idempotency) {
  catalog::Operation op;
  op.id = "things.update";
  op.effect = std::move(effect);
  op.idempotency = idempotency;
  return op;
}

struct GuardCase {
  const char* name;
  bool allow_writes;
  bool allow_external;
  const char* effect;
  bool idempotency;
  CallRequest request;
  const char* needs;  // empty: allowed
};

TEST(CallGuards, FlagsAndKeysDecide) {
  const GuardCase cases[] = {
      {"read in read-only mode", false, false, "read", false, {}, ""},
      {"write in read-only mode", false, false, "write", false, {}, "--allow-writes"},
      {"external in read-only mode", false, false, "external", false, {}, "--allow-writes"},
      {"dry run of a write in read-only mode", false, false, "write", true, {true, ""}, ""},
      {"write allowed", true, false, "write", false, {}, ""},
      {"external without its flag", true, false, "external", false, {}, "--allow-external"},
      {"external allowed", true, true, "external", false, {}, ""},
      {"idempotent write without a key", true, false, "write", true, {}, "idempotency_key"},
      {"idempotent write with a key", true, false, "write", true, {false, "k-1"}, ""},
      {"idempotent external without a key", true, true, "external", true, {}, "idempotency_key"},
  };
  for (const GuardCase& c : cases) {
    ServerOptions options;
    options.allow_writes = c.allow_writes;
    options.allow_external = c.allow_external;
    auto refusal = check_call(options, operation(c.effect, c.idempotency), c.request);
    if (std::string(c.needs).empty()) {
      EXPECT_FALSE(refusal.has_value()) << c.name << ": " << refusal->message;
    } else {
      ASSERT_TRUE(refusal.has_value()) << c.name;
      EXPECT_EQ(refusal->needs, c.needs) << c.name;
      EXPECT_NE(refusal->message.find(c.needs), std::string::npos) << c.name << ": " << refusal->message;
    }
  }
}

TEST(CallGuards, ReadOnlyRefusalNamesBothFlagsForExternalEffects) {
  auto refusal = check_call(ServerOptions{}, operation("external", false), {});
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->message.find("--allow-writes --allow-external"), std::string::npos);
}

TEST(EffectAnnotations, FollowTheEffect) {
  json::Value read = effect_annotations("read", false);
  EXPECT_TRUE(read.find("readOnlyHint")->as_bool());
  EXPECT_FALSE(read.find("destructiveHint")->as_bool());
  EXPECT_FALSE(read.find("openWorldHint")->as_bool());
  json::Value write = effect_annotations("write", true);
  EXPECT_FALSE(write.find("readOnlyHint")->as_bool());
  EXPECT_TRUE(write.find("destructiveHint")->as_bool());
  EXPECT_TRUE(write.find("idempotentHint")->as_bool());
  json::Value external = effect_annotations("external", false);
  EXPECT_TRUE(external.find("openWorldHint")->as_bool());
  EXPECT_FALSE(external.find("idempotentHint")->as_bool());
}

}  // namespace
}  // namespace tarn::mcp
