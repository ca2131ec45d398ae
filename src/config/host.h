// Choosing and checking the service host of a run.
#pragma once

#include <string>
#include <vector>

#include "util/error.h"

namespace tarn::config {

struct ExtractedHost {
  std::string value;               // the last --host value (may be empty)
  std::vector<std::string> words;  // the words without any --host option
};

// Removes every "--host VALUE" and "--host=VALUE" from the words, wherever
// they stand. Fails with "--host requires a value" when "--host" is last.
Result<ExtractedHost> extract_host(const std::vector<std::string>& words);

// Checks a host URL and returns its canonical form: scheme, "://" and the
// host part as written. HTTPS is required except for localhost.
// An empty (or blank) text stands for `default_host`.
Result<std::string> normalize_host(const std::string& text, const std::string& default_host);

}  // namespace tarn::config
