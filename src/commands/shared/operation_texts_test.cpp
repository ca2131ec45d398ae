#include "commands/shared/operation_texts.h"

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "json/encode.h"
#include "util/strings.h"

namespace tarn::commands {
namespace {

std::string unterminated_indented(const json::Value& v) { return json::encode(v, {true, false, false}); }

// The texts are made by the build; they must be what deriving the catalog
// now gives, in the same order. Summaries are kept as the listing nests them.
TEST(OperationTexts, MatchTheDerivedCatalog) {
  const std::vector<catalog::Operation> all = catalog::All();
  const OperationTextList texts = operation_texts();
  ASSERT_EQ(texts.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(texts[i].id, all[i].id);
    EXPECT_EQ(texts[i].effect, all[i].effect);
    EXPECT_EQ(texts[i].summary, replace_all(unterminated_indented(all[i].summary_json()), "\n", "\n    "))
        << all[i].id;
    EXPECT_EQ(texts[i].record, unterminated_indented(all[i].to_json())) << all[i].id;
  }
}

TEST(OperationTexts, LookupFindsWhatFindFinds) {
  for (const char* text : {"wishlists series get", "wishlists.series.get", " wishlists series.get ", "refresh create",
                           "refresh.create", "wishlists", "", "no such thing"}) {
    std::optional<catalog::Operation> expected = catalog::Find(text);
    std::optional<OperationTexts> found = find_operation_texts(text);
    ASSERT_EQ(found.has_value(), expected.has_value()) << "[" << text << "]";
    if (found) {
      EXPECT_EQ(found->id, expected->id) << text;
    }
  }
}

}  // namespace
}  // namespace tarn::commands
