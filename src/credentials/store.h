// Where a signed-in session lives: one pair of tokens per service host.
#pragma once

#include <string>

#include "util/error.h"

namespace tarn::credentials {

struct Credentials {
  std::string access_token;
  std::string refresh_token;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Error remove(const std::string& host) = 0;
  virtual Result<Credentials> load(const std::string& host) = 0;
  // Returns a short text naming where the session was stored.
  virtual Result<std::string> save(const std::string& host, const Credentials& credentials) = 0;
};

}  // namespace tarn::credentials
