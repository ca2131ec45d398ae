// What every command handler receives: the run's host, configuration,
// credential store, service client and output streams.
#pragma once

#include <string>

#include "client/api_client.h"
#include "config/local_config.h"
#include "credentials/store.h"
#include "util/context.h"
#include "util/environment.h"
#include "util/writer.h"

namespace tarn::cli {

struct App {
  std::string host;
  config::LocalConfig config;
  credentials::CredentialStore* store = nullptr;
  client::ApiClient* client = nullptr;
  Writer& out;
  Writer& err;
  const Environment& env;
};

}  // namespace tarn::cli
