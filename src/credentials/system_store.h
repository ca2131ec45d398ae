// The credential store of the program: the desktop keyring, with a private
// file where no keyring can be reached, overridden by TARN_TOKEN.
#pragma once

#include <string>

#include "credentials/credentials_file.h"
#include "credentials/keyring.h"
#include "credentials/store.h"
#include "util/clock.h"
#include "util/environment.h"

namespace tarn::credentials {

// The service name of the keyring items.
inline constexpr const char* kKeyringService = "Tarn CLI";

// TARN_TOKEN trimmed; empty when unset.
std::string env_token(const Environment& env);

// A session found in both places is the file's: it was saved there, while
// the keyring could not be used, after the keyring's.
class SystemCredentialStore final : public CredentialStore {
 public:
  // `clock` dates the session lock.
  SystemCredentialStore(const Environment& env, const Clock& clock, Keyring& keyring)
      : env_(env), clock_(clock), keyring_(keyring), file_(env) {}

  Error remove(const std::string& host) override;
  Result<Credentials> load(const std::string& host) override;
  Result<std::string> save(const std::string& host, const Credentials& credentials) override;
  Result<SessionLock> lock_session(const ContextPtr& ctx, const std::string& host) override;
  // TARN_TOKEN or the credentials file; never the keyring.
  Result<Credentials> load_diagnostic(const ContextPtr& ctx, const std::string& host) override;

 private:
  const Environment& env_;
  const Clock& clock_;
  Keyring& keyring_;
  CredentialsFile file_;
};

}  // namespace tarn::credentials
