#pragma once

#include <string>

namespace tarn::cli {

// The text of "tarn help", naming `default_host` in the sign-in line.
std::string help_text(const std::string& default_host);

}  // namespace tarn::cli
