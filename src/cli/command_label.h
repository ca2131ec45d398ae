// The command label: which command the user asked for, sent with every
// service request of the run.
#pragma once

#include <string>
#include <vector>

namespace tarn::cli {

// A catalog operation as the label sees it: its identifier and its names
// (command words, then aliases).
struct LabelCandidate {
  std::string id;
  std::vector<std::string> names;
};

// The identifier of the longest built-in command or catalog name that the
// words begin with (built-in commands first on a tie); else one of the
// dedicated read phrases dotted ("wishlists.history"); else "unknown".
std::string command_label(const std::vector<std::string>& words, const std::vector<LabelCandidate>& catalog);

}  // namespace tarn::cli
