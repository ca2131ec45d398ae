#include "commands/discovery/workflows.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/catalog.h"
#include "program/builtin_commands.h"

namespace tarn::commands {
namespace {

// Agents copy these identifiers into commands, so each must name something
// that runs: a catalog operation or a built-in command.
TEST(Workflows, EveryNamedOperationExists) {
  std::set<std::string> known;
  for (const catalog::Operation& op : catalog::All()) known.insert(op.id);
  for (const auto* row : cli::listed_commands(program::builtin_commands())) known.insert(std::string(row->id));
  for (const Workflow& w : workflows()) {
    ASSERT_FALSE(w.steps.empty()) << w.id;
    for (const WorkflowStep& step : w.steps) {
      EXPECT_FALSE(step.operations.empty()) << w.id << ": " << step.instruction;
      for (const std::string& id : step.operations) EXPECT_TRUE(known.contains(id)) << w.id << " names " << id;
    }
  }
}

TEST(Workflows, EmptyPartsAreLeftOut) {
  Workflow bare{"x", "goal", {}, ""};
  const json::Value v = bare.to_json();
  EXPECT_EQ(v.as_object().size(), 2u);
  EXPECT_EQ(v.find("steps"), nullptr);
  EXPECT_EQ(v.find("recovery"), nullptr);
}

}  // namespace
}  // namespace tarn::commands
