/*
 * Checks resolve_reference with one base against pairs of reference and expected result, and
 * checks that a base without a scheme is refused.
 */
#include "util/url_reference.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(ResolveReference, Rfc3986Examples) {
  const std::string base = "http://a/b/c/d;p?q";
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"https://user@evil.example/x", "https://user@evil.example/x"},
  };
  // Each message carries the reference, so a failing case names itself. ASSERT_TRUE ends the test
  // before a failed result is dereferenced.
  for (const auto& [reference, expected] : cases) {
    auto got = resolve_reference(base, reference);
    ASSERT_TRUE(got) << reference;
    EXPECT_EQ(*got, expected) << reference;
  }
}

// "/relative" has no colon, so no scheme is found and resolution stops before the reference is
// read.
TEST(ResolveReference, NeedsAnAbsoluteBase) { EXPECT_FALSE(resolve_reference("/relative", "g")); }

}  // namespace
}  // namespace tarn
