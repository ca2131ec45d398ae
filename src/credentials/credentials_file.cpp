/*
 * Keeps each host's access and refresh tokens in one JSON object file, credentials.json under the
 * config directory, keyed by credential_account. Every operation reads the whole file through
 * load_map, changes the map in memory and hands it back to write_map, which rewrites it whole;
 * remove instead deletes the file once no entry is left. The only state is the environment used to
 * find the directory.
 */
#include "credentials/credentials_file.h"

#include <unistd.h>

#include <cerrno>

#include "config/config_dir.h"
#include "json/encode.h"
#include "json/fields.h"
#include "json/parse.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/try.h"

namespace tarn::credentials {

// For example " Example.COM " becomes "example.com"; load, save and remove all key their entries
// through this.
std::string credential_account(const std::string& host) { return to_lower_ascii(trim(host)); }

Error secret_not_found() { return Error::plain("secret not found in keyring", ErrorKind::NotExist); }

json::Value credentials_to_json(const Credentials& credentials) {
  return json::Object::record({{"access_token", credentials.access_token},
                               {"refresh_token", credentials.refresh_token}});
}

Result<Credentials> credentials_from_json(const json::Value& value) {
  Credentials out;
  TRY(json::expect_object(value, "credentials"));
  if (value.is_null()) return out;
  TRY(json::read_string(value, "access_token", "credentials", out.access_token));
  TRY(json::read_string(value, "refresh_token", "credentials", out.refresh_token));
  return out;
}

Result<std::string> CredentialsFile::path() const {
  TRY_ASSIGN(auto dir, config::config_directory(env_));
  return join_path(dir, "credentials.json");
}

Result<CredentialMap> CredentialsFile::load_map() const {
  TRY_ASSIGN(auto file, path());
  TRY_ASSIGN(auto bytes, read_file_if_present(file));
  // No file is an empty map, not an error, so the first save starts from nothing.
  if (!bytes) return CredentialMap{};
  TRY_ASSIGN(auto value, json::parse(*bytes));
  CredentialMap map;
  if (value.is_null()) return map;
  if (!value.is_object()) {
    return Error::plain("json: cannot unmarshal " + std::string(json::kind_name(value)) +
                        " into credentials map");
  }
  for (const json::Member& member : value.as_object()) {
    TRY_ASSIGN(auto entry, credentials_from_json(member.value));
    // Keys are taken as written, not passed through credential_account; with a repeated key the
    // later member wins.
    map[std::string(member.key())] = std::move(entry);
  }
  return map;
}

Result<Credentials> CredentialsFile::load(const std::string& host) const {
  TRY_ASSIGN(auto map, load_map());
  auto it = map.find(credential_account(host));
  if (it == map.end()) return secret_not_found();
  return it->second;
}

Error CredentialsFile::save(const std::string& host, const std::string& access_token,
                            const std::string& refresh_token) const {
  TRY_ASSIGN(auto map, load_map());
  map[credential_account(host)] = Credentials{access_token, refresh_token};
  return write_map(map);
}

Error CredentialsFile::remove(const std::string& host) const {
  TRY_ASSIGN(auto map, load_map());
  map.erase(credential_account(host));
  if (!map.empty()) return write_map(map);
  TRY_ASSIGN(auto file, path());
  // ENOENT counts as done: removing a host when no file exists loads an empty map, erases nothing
  // and ends here without error.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Error::system("remove", file, errno);
  return {};
}

Error CredentialsFile::write_map(const CredentialMap& map) const {
  TRY_ASSIGN(auto dir, config::config_directory(env_));
  TRY(ensure_private_directory(dir));
  json::Object object;
  // std::map iterates in key order, so accounts are written sorted.
  for (const auto& [account, credentials] : map) object.set(account, credentials_to_json(credentials));
  return replace_file_atomically(dir, "credentials.json", "credentials-", ".json", json::indented(object));
}

}  // namespace tarn::credentials
