// An in-memory credential store for unit tests (header only; not part of
// the program).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "credentials/credentials_file.h"
#include "credentials/store.h"

namespace tarn::testing {

using credentials::Credentials;
using credentials::SessionLock;

class MemoryCredentialStore final : public credentials::CredentialStore {
 public:
  std::map<std::string, Credentials> sessions;  // by host, as given
  int loads = 0;
  int saves = 0;
  // When set, lock_session gives what this gives: a test can act as
  // another process that refreshed while this one waited for the lock.
  std::function<Result<SessionLock>(const ContextPtr&, const std::string&)> on_lock;

  Error remove(const std::string& host) override {
    sessions.erase(host);
    return {};
  }
  Result<Credentials> load(const std::string& host) override {
    ++loads;
    auto it = sessions.find(host);
    if (it == sessions.end()) return credentials::secret_not_found();
    return it->second;
  }
  Result<std::string> save(const std::string& host, const Credentials& credentials) override {
    ++saves;
    sessions[host] = credentials;
    return std::string("memory");
  }
  Result<SessionLock> lock_session(const ContextPtr& ctx, const std::string& host) override {
    if (on_lock) return on_lock(ctx, host);
    return SessionLock();
  }
};

}  // namespace tarn::testing
