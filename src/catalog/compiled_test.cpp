// The catalog compiled into the program against the one derived from the
// route document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/names.h"
#include "catalog/records.h"
#include "catalog/routes_document.h"
#include "json/encode.h"

namespace tarn::catalog {
namespace {

// Built once, on first call; a failed build is reported as a test failure and leaves an empty
// list.
const std::vector<Operation>& derived() {
  static const std::vector<Operation> operations = [] {
    auto built = build(routes_document());
    EXPECT_TRUE(built) << built.error().message();
    return built ? std::move(*built) : std::vector<Operation>();
  }();
  return operations;
}

// Every object of the tree, depth first, with its flavour: members in
// order, records marked.
std::string flavoured(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::array: {
      std::string out = "[";
      for (const json::Value& item : v.as_array()) out += flavoured(item) + ",";
      return out + "]";
    }
    case json::Value::Kind::object: {
      // The marker makes two trees that print the same JSON but differ in object flavour compare
      // unequal: an empty record gives "record{}", an empty plain object "plain{}".
      std::string out = v.as_object().is_record() ? "record{" : "plain{";
      for (const json::Member& m : v.as_object()) out += json::compact(m.name) + ":" + flavoured(m.value) + ",";
      return out + "}";
    }
    default:
      return json::compact(v);
  }
}

TEST(CompiledCatalog, EqualsTheDerivedCatalogInEveryField) {
  const std::vector<Operation>& want = derived();
  const std::vector<Operation> got = All();
  ASSERT_EQ(got.size(), want.size());
  // The names table must line up with the catalog position by position, since find_operation_id
  // reads it at the position find_record returns.
  ASSERT_EQ(operation_names().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Operation& w = want[i];
    const Operation& g = got[i];
    // Both sides use the same encode options, so any difference lies in the data.
    EXPECT_EQ(json::encode(g.to_json(), {true, false, false}), json::encode(w.to_json(), {true, false, false})) << w.id;
    EXPECT_EQ(flavoured(g.to_json()), flavoured(w.to_json())) << w.id;
    // input and defaults are also compared on their own, outside the record from to_json.
    EXPECT_EQ(flavoured(json::Value(g.input)), flavoured(json::Value(w.input))) << w.id;
    EXPECT_EQ(flavoured(json::Value(g.defaults)), flavoured(json::Value(w.defaults))) << w.id;
    EXPECT_EQ(g.validation, w.validation) << w.id;

    const OperationName name = operation_names()[i];
    EXPECT_EQ(name.id, w.id);
    EXPECT_EQ(name.command, w.command);
    EXPECT_EQ(std::vector<std::string>(name.aliases.begin(), name.aliases.end()), w.aliases) << w.id;
  }
}

// Every id, command and alias must resolve, through the linear find_in over the derived list and
// through the compiled sorted index, to the same operation, and the names table must give its id.
TEST(CompiledCatalog, FindsEveryIdAliasAndCommandAsTheDerivedListDoes) {
  std::vector<std::string> keys;
  for (const Operation& op : derived()) {
    keys.push_back(op.id);
    keys.push_back(op.command);
    keys.insert(keys.end(), op.aliases.begin(), op.aliases.end());
  }
  for (const std::string& key : keys) {
    const Operation* want = find_in(derived(), key);
    ASSERT_NE(want, nullptr) << key;
    std::optional<Operation> got = Find(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_EQ(json::compact(got->to_json()), json::compact(want->to_json())) << key;
    EXPECT_EQ(find_operation_id(key), want->id) << key;
  }
}

TEST(CompiledCatalog, IndexIsSortedWithoutRepeats) {
  std::span<const RecordKey> index = record_table().index;
  ASSERT_FALSE(index.empty());
  // Strictly ascending keys are what find_record's lower_bound needs; a repeated key would make
  // one lookup ambiguous.
  for (std::size_t i = 1; i < index.size(); ++i) EXPECT_LT(key_of(index[i - 1]), key_of(index[i])) << key_of(index[i]);
  // Each entry must point at an existing record position.
  for (const RecordKey& entry : index) EXPECT_LT(entry.record, record_count()) << key_of(entry);
}

}  // namespace
}  // namespace tarn::catalog
