/*
 * Checks the string overload of to_upper on place names across scripts, on runes without a simple
 * upper-case form, and on an invalid byte.
 */
#include "util/text_case.h"

#include <gtest/gtest.h>

namespace tarn::text {
namespace {

TEST(TextCase, UpperCasesLatinGreekAndCyrillic) {
  // Each case reaches a different branch of the code-point mapping, from the ASCII fast path to
  // Latin Extended Additional; the last case shows an invalid byte being replaced.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"korea, republic of", "KOREA, REPUBLIC OF"},
      {"C\xc3\xb4te d'Ivoire", "C\xc3\x94TE D'IVOIRE"},                     // ô
      {"t\xc3\xbcrkiye \xc3\xbf", "T\xc3\x9cRKIYE \xc5\xb8"},               // ü, ÿ -> Ÿ
      {"\xc5\x82\xc3\xb3" "d\xc5\xba", "\xc5\x81\xc3\x93" "D\xc5\xb9"},           // łódź
      {"\xc4\xb1stanbul", "ISTANBUL"},                                      // dotless i
      {"\xce\xb5\xce\xbb\xce\xbb\xce\xac\xcf\x82", "\xce\x95\xce\x9b\xce\x9b\xce\x86\xce\xa3"},  // ελλάς
      {"\xd1\x80\xd0\xbe\xd1\x81\xd1\x81\xd0\xb8\xd1\x8f", "\xd0\xa0\xd0\x9e\xd0\xa1\xd0\xa1\xd0\x98\xd0\xaf"},
      {"vi\xe1\xbb\x87t", "VI\xe1\xbb\x86T"},                               // ệ
      {"\xc3\x9f \xc3\xb7 \xe6\x97\xa5", "\xc3\x9f \xc3\xb7 \xe6\x97\xa5"},   // no simple mapping
      {"bad\xff", "BAD\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_upper(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tarn::text
