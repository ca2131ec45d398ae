#include "credentials/system_store.h"

#include "json/encode.h"
#include "json/parse.h"
#include "util/strings.h"

namespace tarn::credentials {

std::string env_token(const Environment& env) { return std::string(trim(env.value("TARN_TOKEN"))); }

Result<Credentials> SystemCredentialStore::load(const std::string& host) {
  if (std::string token = env_token(env_); !token.empty()) return Credentials{token, ""};
  auto secret = keyring_.get(kKeyringService, credential_account(host));
  if (!secret) {
    auto from_file = file_.load(host);
    // A keyring that did not answer may hold the session: say so rather
    // than that nothing is stored.
    if (!from_file && from_file.error().is(ErrorKind::NotExist) && keyring_.unresponsive()) {
      return Error::plain("the system keyring did not answer in time, and the credentials file holds no session",
                          ErrorKind::NotExist);
    }
    return from_file;
  }
  // A pair in the file as well was saved after the keyring's, while the
  // keyring could not be used: every save that reaches the keyring removes
  // the file's copy. The keyring's pair is then an older one, whose refresh
  // token the newer pair's exchange has spent; the next save moves the
  // newer pair into the keyring. A file that can't be read holds nothing
  // newer that could be used.
  if (auto from_file = file_.load(host)) return from_file;
  auto value = json::parse(*secret);
  if (!value) return value.error().wrap("decode keyring credentials");
  auto credentials = credentials_from_json(*value);
  if (!credentials) return credentials.error().wrap("decode keyring credentials");
  return credentials;
}

Result<std::string> SystemCredentialStore::save(const std::string& host, const Credentials& credentials) {
  std::string secret = json::compact(credentials_to_json(credentials));
  if (!keyring_.set(kKeyringService, credential_account(host), secret)) {
    (void)file_.remove(host);
    return std::string("system keyring");
  }
  if (auto err = file_.save(host, credentials.access_token, credentials.refresh_token)) {
    return err.wrap("system keyring unavailable and secure file fallback failed");
  }
  return std::string("0600 credentials file");
}

Error SystemCredentialStore::remove(const std::string& host) {
  const bool file_held_session = static_cast<bool>(file_.load(host));
  Error keyring_error = keyring_.remove(kKeyringService, credential_account(host));
  if (!keyring_error || keyring_error.is(ErrorKind::NotExist)) return file_.remove(host);
  if (keyring_.unresponsive()) {
    // The keyring may still hold the session and would sign the user back
    // in once it answers: removing the file's copy is not enough.
    Error file_error = file_.remove(host);
    std::string message =
        "the session in the system keyring may remain: the keyring did not answer in time; run `tarn auth logout "
        "--local-only` once it answers";
    if (file_error) message += "\n" + file_error.message();
    return Error::plain(message);
  }
  if (Error file_error = file_.remove(host)) {
    return Error::plain(keyring_error.message() + "\n" + file_error.message());
  }
  if (file_held_session) return {};
  return keyring_error;
}

Result<SessionLock> SystemCredentialStore::lock_session(const ContextPtr& ctx, const std::string& host) {
  // A session supplied through the environment is never refreshed, so
  // there is nothing to serialise.
  if (!env_token(env_).empty()) return SessionLock();
  return lock_credentials(ctx, env_, clock_, host);
}

Result<Credentials> SystemCredentialStore::load_diagnostic(const ContextPtr& ctx, const std::string& host) {
  if (ctx->done()) return Error::plain("diagnostic credential deadline exceeded");
  if (std::string token = env_token(env_); !token.empty()) return Credentials{token, ""};
  return file_.load(host);
}

}  // namespace tarn::credentials
