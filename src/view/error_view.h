// A failure as a person reads it: a plain sentence and what to do next,
// instead of the error envelope.
#pragma once

#include <string>
#include <vector>

#include "view/style.h"

namespace tarn::view {

struct FailureFacts {
  std::string code;     // the envelope's code
  std::string message;  // its message: lower case, maybe ending in a hint after "; "
  int http_status = 0;
  bool retryable = false;
  std::vector<std::string> suggestions;  // what was probably meant, spelled as it would be typed
};

// "Error: Unknown command "wishlist"." with "Did you mean ...?" and a line
// that names the next step (the message's own hint, else one for its code).
std::string render_failure(const FailureFacts& failure, const Style& style);

// The line printed after the envelope on a terminal: "Did you mean `x`?", or
// one per line for several; empty for none.
std::string did_you_mean(const std::vector<std::string>& suggestions);

}  // namespace tarn::view
