#include "runner/operation_path.h"

#include <gtest/gtest.h>

namespace tarn::runner {
namespace {

TEST(FillPath, EscapesValuesAndRefusesUnsafeOnes) {
  struct Case {
    const char* value;
    const char* result;  // or the error
    bool ok;
  };
  const Case cases[] = {
      {"abc-1_2.3~", "/api/views/abc-1_2.3~/export", true},
      {"a b", "/api/views/a%20b/export", true},
      {"$&+:=@", "/api/views/$&+:=@/export", true},
      {"a,b;c?d#e%f", "/api/views/a%2Cb%3Bc%3Fd%23e%25f/export", true},
      {"é", "/api/views/%C3%A9/export", true},
      {"...", "/api/views/.../export", true},
      {"", "--id is required", false},
      {".", "invalid --id path value", false},
      {"..", "invalid --id path value", false},
      {"a/b", "invalid --id path value", false},
      {"a\\b", "invalid --id path value", false},
  };
  for (const Case& c : cases) {
    auto got = fill_path("/api/views/{id}/export", {{"id", c.value}});
    if (c.ok) {
      ASSERT_TRUE(got) << c.value << ": " << got.error().message();
      EXPECT_EQ(*got, c.result);
    } else {
      ASSERT_FALSE(got) << c.value;
      EXPECT_EQ(got.error().message(), c.result);
    }
  }
}

TEST(FillPath, EverySegmentNeedsItsValue) {
  const std::string path = "/api/content/upload-batches/{batch}/files/{file}";
  auto missing = fill_path(path, {{"batch", "b1"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "--file is required");
  auto filled = fill_path(path, {{"batch", "b1"}, {"file", "f 2"}});
  ASSERT_TRUE(filled);
  EXPECT_EQ(*filled, "/api/content/upload-batches/b1/files/f%202");
  EXPECT_EQ(*fill_path("/api/reviews", {}), "/api/reviews");
}

TEST(QuerySuffix, KeysInOrderValuesAsGiven) {
  EXPECT_EQ(query_suffix({}), "");
  EXPECT_EQ(query_suffix({{"product", {"my game"}},
                          {"end_date", {"2026-03-01"}},
                          {"page_size", {"50", "60"}},
                          {"q", {"a&b=c+d"}},
                          {"empty", {""}}}),
            "?empty=&end_date=2026-03-01&page_size=50&page_size=60&product=my+game&q=a%26b%3Dc%2Bd");
}

}  // namespace
}  // namespace tarn::runner
