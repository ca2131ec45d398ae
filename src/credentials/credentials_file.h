// credentials.json: the sessions kept outside the keyring, one entry per
// account, for machines without a reachable Secret Service.
#pragma once

#include <map>
#include <string>

#include "credentials/store.h"
#include "json/value.h"
#include "util/environment.h"
#include "util/error.h"

namespace tarn::credentials {

using CredentialMap = std::map<std::string, Credentials>;

// The account a host's session is filed under: the host trimmed and in
// lower case, so hosts differing only in case share one session.
std::string credential_account(const std::string& host);

// The error of a session that isn't stored, the same for keyring and file.
Error secret_not_found();

json::Value credentials_to_json(const Credentials& credentials);
// Decodes one record; unknown keys are ignored and null reads as empty.
Result<Credentials> credentials_from_json(const json::Value& value);

class CredentialsFile {
 public:
  explicit CredentialsFile(const Environment& env) : env_(env) {}

  Result<std::string> path() const;
  // A missing file, or one holding null, is an empty map.
  Result<CredentialMap> load_map() const;
  Result<Credentials> load(const std::string& host) const;
  Error save(const std::string& host, const std::string& access_token, const std::string& refresh_token) const;
  // Removes the host's entry; the file goes when its last entry does.
  Error remove(const std::string& host) const;
  // Replaces the file atomically (0600, in a 0700 directory).
  Error write_map(const CredentialMap& map) const;

 private:
  const Environment& env_;
};

}  // namespace tarn::credentials
