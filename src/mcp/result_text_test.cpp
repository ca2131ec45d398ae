#include "mcp/result_text.h"

#include <gtest/gtest.h>

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::mcp {
namespace {

TEST(ResultText, SmallDocumentsAreTheirCompactText) {
  json::Value document = *json::parse(R"({"b":[1, 2],"a":{"x":"<y>"}})");
  EXPECT_EQ(result_text(document), R"({"a":{"x":"<y>"},"b":[1,2]})");
}

TEST(ResultText, LargeDocumentsAreOutlinedOnce) {
  json::Array rows;
  for (int i = 0; i < 2000; ++i) rows.push_back(json::Object{{"id", i}, {"text", "review text"}});
  json::Object data{{"rows", std::move(rows)}, {"total", 2000}};
  json::Value document = json::Object{{"contract", "tarn.commands.v1"},
                                      {"data", std::move(data)},
                                      {"provenance", json::Object{{"note", std::string(100, 'n')}}},
                                      {"truncated", json::Object{{"message", "stopped at the cap; ask again"}}}};
  const std::size_t size = json::encode(document).size();
  ASSERT_GT(size, kFullTextBytes);
  const std::string text = result_text(document);
  std::string thousands = std::to_string(size % 1000);
  thousands.insert(0, 3 - thousands.size(), '0');
  EXPECT_EQ(text, "The result is " + std::to_string(size / 1000) + "," + thousands +
                      " bytes of JSON, sent as structured content only (not repeated here): contract "
                      "\"tarn.commands.v1\"; data {rows[2000], total}; provenance {note}. stopped at the cap; "
                      "ask again");
}

TEST(ResultText, AnOutlineStaysShortWhateverTheKeys) {
  json::Object wide;
  for (int i = 0; i < 5000; ++i) wide.set("key" + std::to_string(i), i);
  json::Value document = json::Object{{"data", std::move(wide)}};
  EXPECT_LT(result_text(document).size(), 2300u);
}

}  // namespace
}  // namespace tarn::mcp
