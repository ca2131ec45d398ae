#include "json/value.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "json/encode.h"
#include "json/parse.h"

namespace tarn::json {
namespace {

std::vector<std::string> keys_of(const Object& o) {
  std::vector<std::string> keys;
  for (const Member& m : o) keys.emplace_back(m.key());
  return keys;
}

TEST(SharedText, CopiesMovesAndComparesLikeAnyText) {
  const std::string text = "a text longer than fourteen bytes";
  Value original = Value::shared_text(text);
  EXPECT_TRUE(original.is_string());
  EXPECT_EQ(original, Value(text));
  Value copy = original;
  Value assigned;
  assigned = copy;
  Value moved = std::move(copy);
  EXPECT_TRUE(copy.is_null());  // NOLINT(bugprone-use-after-move): a moved-from Value is null
  original = Value();           // the last owners keep the bytes
  EXPECT_EQ(moved.as_string(), text);
  EXPECT_EQ(assigned, Value(text));
  assigned = moved;  // self-sharing assignment
  EXPECT_EQ(assigned.as_string(), text);
  // Short texts need no sharing and stay inline.
  EXPECT_EQ(Value::shared_text("short"), Value("short"));
}

TEST(SharedText, RepeatedLongKeysOfADocumentShareTheirBytes) {
  Value v = parse(R"([{"wishlist_deletes":1,"conversion_rate":0.5},{"conversion_rate":1,"wishlist_deletes":2},)"
                  R"({"wishlist_deletes":3,"a\u00e9_escaped_long_key_":4}])")
                .value();
  const Array& rows = v.as_array();
  const char* first = rows[0].as_object().begin()[1].key().data();
  EXPECT_EQ(rows[1].as_object().begin()[1].key().data(), first);
  EXPECT_EQ(rows[2].as_object().begin()[1].key(), "wishlist_deletes");
  EXPECT_EQ(compact(v), R"([{"conversion_rate":0.5,"wishlist_deletes":1},{"conversion_rate":1,"wishlist_deletes":2},)"
                        "{\"a\xc3\xa9_escaped_long_key_\":4,\"wishlist_deletes\":3}]");
}

// Copies made and dropped on several threads at once keep one count
// straight; a wrong count shows as a use after free under the sanitizers.
TEST(SharedText, ThreadsCopyAndReleaseOneDocument) {
  std::string text = "[";
  for (int i = 0; i < 200; ++i) text += std::string(i > 0 ? "," : "") + R"({"a_long_shared_key_name":)" + std::to_string(i) + "}";
  text += "]";
  const Value document = parse(text).value();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&document] {
      for (int round = 0; round < 200; ++round) {
        Value copy = document;
        Value key = copy.as_array()[0].as_object().begin()->name;
        copy = Value();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(compact(document), compact(parse(text).value()));
}

TEST(Object, EmptyRecordAndEmptyPlainObjectKeepTheirFlavourThroughCopies) {
  const Value record = Object::record();
  const Value plain = Object();
  Value record_copy = record;
  Object moved = Object::record();
  Object taker = std::move(moved);
  EXPECT_TRUE(record_copy.as_object().is_record());
  EXPECT_FALSE(Value(plain).as_object().is_record());
  EXPECT_TRUE(taker.is_record());
  EXPECT_TRUE(record_copy.as_object().empty());
  EXPECT_EQ(record, plain);  // members decide equality, not the flavour
  // Growing an empty record from nothing keeps insertion order.
  record_copy.as_object().set("z", 1);
  record_copy.as_object().set("a", 2);
  EXPECT_EQ(keys_of(record_copy.as_object()), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(compact(record_copy), R"({"z":1,"a":2})");
}

TEST(Object, SetEraseAndAssignKeepEachFlavoursOrder) {
  struct Case {
    bool record;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{false, {"a", "b", "c", "d", "e", "f"}}, Case{true, {"f", "b", "c", "e", "d", "a"}}}) {
    Object o = c.record ? Object::record() : Object();
    for (const char* key : {"f", "x", "b", "c", "e", "d", "a"}) o.set(key, key);
    o.set("c", 3);  // replaced in place
    EXPECT_TRUE(o.erase("x"));
    EXPECT_FALSE(o.erase("x"));
    EXPECT_EQ(keys_of(o), c.expected) << c.record;
    EXPECT_EQ(*o.find("c"), Value(3));
    Object copy = o;
    EXPECT_EQ(copy, o);
    EXPECT_EQ(copy.is_record(), c.record);
  }
  // More members than the small sort handles, reversed, with a repeat:
  // sorted, and the last of a repeated key wins.
  std::vector<Member> members;
  for (int i = 40; i >= 0; --i) members.push_back(Member{Value("k" + std::to_string(100 + i)), Value(i)});
  members.push_back(Member{Value("k120"), Value("last")});
  Object plain;
  plain.assign(members);
  ASSERT_EQ(plain.size(), 41U);
  EXPECT_EQ(plain.begin()->key(), "k100");
  EXPECT_EQ(*plain.find("k120"), Value("last"));
  Object record = Object::record();
  record.assign(members);
  EXPECT_EQ(record.size(), 42U);
  EXPECT_EQ(record.begin()->key(), "k140");
}

// A key read from the object's own members stays valid while it grows.
TEST(Object, SetWithAKeyHeldByTheSameObject) {
  Object o{{"a", "name"}, {"b", "inline key"}, {"c", "a longer key read from a member"}, {"d", 4}};
  o.set(o.find("a")->as_string(), 1);
  o.set(o.find("b")->as_string(), 2);
  o.set(o.find("c")->as_string(), 3);
  EXPECT_EQ(compact(Value(o)), R"({"a":"name","a longer key read from a member":3,"b":"inline key",)"
                               R"("c":"a longer key read from a member","d":4,"inline key":2,"name":1})");
}

}  // namespace
}  // namespace tarn::json
