// A desktop secret store holding one secret per (service, account).
#pragma once

#include <string>

#include "util/error.h"

namespace tarn::credentials {

class Keyring {
 public:
  virtual ~Keyring() = default;
  // The secret; an error of kind NotExist ("secret not found in keyring")
  // when no item matches.
  virtual Result<std::string> get(const std::string& service, const std::string& account) = 0;
  // Creates the item or replaces the one with the same attributes.
  virtual Error set(const std::string& service, const std::string& account, const std::string& secret) = 0;
  // Deletes the matching items; NotExist when there is none.
  virtual Error remove(const std::string& service, const std::string& account) = 0;
  // Whether the keyring is there but stopped answering: a call timed out.
  // What it holds is then unknown, unlike a keyring that can't be reached.
  virtual bool unresponsive() const { return false; }
};

}  // namespace tarn::credentials
