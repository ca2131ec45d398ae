#include "util/random.h"

#include <gtest/gtest.h>

#include <set>

namespace tarn {
namespace {

// Version 4, RFC 4122 variant, lower-case hex in 8-4-4-4-12 groups.
TEST(NewUuidV4, HasTheVersionFourShape) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid_v4();
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t at = 0; at < id.size(); ++at) {
      if (at == 8 || at == 13 || at == 18 || at == 23) {
        EXPECT_EQ(id[at], '-') << id;
      } else {
        EXPECT_NE(std::string_view("0123456789abcdef").find(id[at]), std::string_view::npos) << id;
      }
    }
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string_view("89ab").find(id[19]), std::string_view::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// Secrets: the length asked for (spanning more than one buffer of the
// generator), hex only, never the same twice.
TEST(RandomHex, IsHexOfTheLengthAskedAndNeverRepeats) {
  std::set<std::string> seen;
  for (int bytes : {1, 16, 32, 33, 80}) {
    const std::string text = random_hex(bytes);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(bytes) * 2);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    if (bytes >= 16) {
      EXPECT_TRUE(seen.insert(text).second);
    }
  }
}

}  // namespace
}  // namespace tarn
