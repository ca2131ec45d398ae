/*
 * Round-trips short inputs through the URL-safe encoding and lists inputs its decoder must refuse.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(Base64UrlTest, RoundTripsWithoutPadding) {
  for (std::string s : {"", "f", "fo", "foo", "foob", "\xff\xfe\x3f"}) {
    std::string encoded = encode_base64url(s);
    EXPECT_EQ(encoded.find_first_of("=+/"), std::string::npos) << encoded;
    auto decoded = decode_base64url(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, s);
  }
  EXPECT_EQ(encode_base64url("\xff\xfe\x3f"), "__4_");
}

TEST(Base64UrlTest, RejectsWhatTheRawUrlAlphabetLacks) {
  // Padding, the standard alphabet's "+" and "/", lengths of 1 and 5 characters and a space must
  // each fail.
  for (const char* bad : {"Zm9v=", "Zm+v", "Zm/v", "Z", "Zm9vY", "Zm 9v"}) EXPECT_FALSE(decode_base64url(bad)) << bad;
}

}  // namespace
}  // namespace tarn
