// Access tokens for unit tests (header only; not part of the program).
#pragma once

#include <chrono>
#include <string>

#include "testing/test_time.h"
#include "util/base64.h"

namespace tarn::testing {

// A JWT-shaped token whose exp claim lies `seconds_from_now` after the
// tests' instant, as the test clients' clocks tell it.
inline std::string jwt_expiring_in(long long seconds_from_now, const std::string& id = "t") {
  long long now = std::chrono::duration_cast<std::chrono::seconds>(test_now().time_since_epoch()).count();
  std::string claims = "{\"sub\":\"" + id + "\",\"exp\":" + std::to_string(now + seconds_from_now) + "}";
  return encode_base64url("{\"alg\":\"none\"}") + "." + encode_base64url(claims) + ".sig";
}

}  // namespace tarn::testing
