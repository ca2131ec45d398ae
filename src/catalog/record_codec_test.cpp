/*
 * Round-trips operations through encode_record and decode_record and checks that cut, extended or
 * malformed text is refused. expect_same walks two JSON trees in step, comparing kinds, values,
 * key order and object flavour. sample fills every field with awkward content, and the tests
 * compare each decoded record with the one it came from.
 */
#include "catalog/record_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/encode.h"

namespace tarn::catalog {
namespace {

// Equal down to what the written form and later changes can tell apart:
// kinds, values, key order and each object's flavour.
void expect_same(const json::Value& want, const json::Value& got, const std::string& where) {
  ASSERT_EQ(want.kind(), got.kind()) << where;
  switch (want.kind()) {
    case json::Value::Kind::number:
      // -0.0 == 0.0 holds, so a lost sign would pass the equality check without this.
      EXPECT_EQ(std::signbit(want.as_number()), std::signbit(got.as_number())) << where;
      EXPECT_EQ(want.as_number(), got.as_number()) << where;
      return;
    case json::Value::Kind::array:
      ASSERT_EQ(want.as_array().size(), got.as_array().size()) << where;
      for (std::size_t i = 0; i < want.as_array().size(); ++i) {
        expect_same(want.as_array()[i], got.as_array()[i], where + "[" + std::to_string(i) + "]");
      }
      return;
    case json::Value::Kind::object: {
      const json::Object& a = want.as_object();
      const json::Object& b = got.as_object();
      EXPECT_EQ(a.is_record(), b.is_record()) << where << " flavour";
      ASSERT_EQ(a.size(), b.size()) << where;
      // Sizes were asserted equal above, so b's iterator stays within b while a is walked.
      auto it = b.begin();
      for (const json::Member& m : a) {
        EXPECT_EQ(m.key(), it->key()) << where;
        expect_same(m.value, it->value, where + "." + std::string(m.key()));
        ++it;
      }
      return;
    }
    default:
      EXPECT_EQ(want, got) << where;
  }
}

Operation sample() {
  Operation op;
  op.id = "a.b";
  op.command = "a b";
  // Quotes, backslashes and multibyte characters check that text lengths count bytes and nothing
  // is escaped.
  op.description = "Quotes \" and \\ and ?? and caf\u00e9 \u2014 (write)";
  // The empty alias encodes as "0:", a text with no bytes.
  op.aliases = {"a.c", ""};
  op.method = "POST";
  // The colon here, and "x:1" and "12" in the query, look like counts, showing that a text ends by
  // its length and not at a delimiter.
  op.path = "/api/a/{id}:b";
  op.project = true;
  op.effect = "write";
  op.query = {"x:1", "12"};
  // -0.0, 1e300 and 0.1 test the signed zero, a large exponent and a fraction that must come back
  // exactly from the shortest decimal.
  json::Object inner = json::Object::record({{"z", 1.5}, {"a", json::Array{nullptr, true, false, -0.0, 1e300, 0.1}}});
  op.input = json::Object::record({{"type", "object"},
                                   {"properties", json::Object{{"b", inner}, {"a", json::Object()}}},
                                   {"line\nbreak", "t"},
                                   {"s", ""}});
  op.form = {"file"};
  op.defaults = json::Object{{"action", "analyse"}, {"n", 3}};
  op.source = "";
  op.idempotency = true;
  // A note other than kValidationNote is written as text instead of "=".
  op.validation = "Another note.";
  return op;
}

TEST(RecordCodec, ReadsBackEveryFieldKeyOrderAndFlavour) {
  // plain takes the usual note, so it covers the "=" branch.
  Operation plain;  // empty lists, empty objects and the usual note
  plain.id = "x";
  const Operation cases[] = {sample(), plain};
  for (const Operation& op : cases) {
    std::optional<Operation> back = decode_record(encode_record(op));
    ASSERT_TRUE(back.has_value()) << op.id;
    expect_same(op.to_json(), back->to_json(), op.id);
    expect_same(json::Value(op.input), json::Value(back->input), op.id + " input");
    expect_same(json::Value(op.defaults), json::Value(back->defaults), op.id + " defaults");
    EXPECT_EQ(back->validation, op.validation);
  }
}

TEST(RecordCodec, RejectsAnythingButAWholeRecord) {
  const std::string whole = encode_record(sample());
  // Every proper prefix, the empty one included, must be refused.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    EXPECT_FALSE(decode_record(std::string_view(whole).substr(0, n))) << "cut at " << n;
  }
  EXPECT_FALSE(decode_record(whole + "x"));
  // The count is too large for std::size_t, so from_chars fails.
  EXPECT_FALSE(decode_record("99999999999999999999999:"));
  // Reads id "a", command "a" and an empty description, then an alias count of 5 with no bytes
  // left, which exceeds what remains and fails.
  EXPECT_FALSE(decode_record("1:a1:a0:5:"));
}

}  // namespace
}  // namespace tarn::catalog
