// Opening a URL in the user's browser.
#pragma once

#include <string>

#include "util/error.h"

namespace tarn {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Starts the opener and returns; only a failure to start is an error.
  virtual Error open(const std::string& url) = 0;
};

// The desktop's `xdg-open`, found through PATH, started without a shell and
// not awaited, with standard input and output on /dev/null and no other
// descriptor but standard error.
class DesktopUrlOpener final : public UrlOpener {
 public:
  Error open(const std::string& url) override;
};

}  // namespace tarn
