// Where a signed-in session lives: one pair of tokens per service host.
#pragma once

#include <string>

#include "credentials/session_lock.h"
#include "util/context.h"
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
  // A session that isn't stored is an error of kind NotExist
  // ("secret not found in keyring").
  virtual Result<Credentials> load(const std::string& host) = 0;
  // Returns a short text naming where the session was stored.
  virtual Result<std::string> save(const std::string& host, const Credentials& credentials) = 0;

  // Serialises token refresh of `host` with other processes that share this
  // store. A store private to one process gives a lock that holds nothing
  // (held() is false), and the caller then skips re-reading the session.
  virtual Result<SessionLock> lock_session(const ContextPtr& ctx, const std::string& host) {
    (void)ctx;
    (void)host;
    return SessionLock();
  }

  // Credentials for diagnostic capture, which must never wait on a keyring.
  virtual Result<Credentials> load_diagnostic(const ContextPtr& ctx, const std::string& host) {
    (void)ctx;
    return load(host);
  }
};

}  // namespace tarn::credentials
