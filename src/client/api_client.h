// The run's service client: who is calling, which run, which command.
#pragma once

#include <string>

#include "credentials/store.h"

namespace tarn::client {

struct ApiClient {
  std::string invocation_id;  // a fresh version-4 UUID per process
  std::string command;        // the command label of the run
  std::string host;           // the normalised service host
  credentials::CredentialStore* store = nullptr;
};

}  // namespace tarn::client
