// A signed-in command environment for unit tests of the account and data
// commands: a scripted service, an in-memory session, a private
// configuration directory and a fixed clock (header only; not part of the
// program).
#pragma once

#include <chrono>
#include <string>

#include <date/date.h>

#include "cli/app.h"
#include "testing/fake_transport.h"
#include "testing/test_tokens.h"
#include "testing/memory_credential_store.h"
#include "util/clock.h"
#include "testing/temp_dir.h"

namespace tarn::commands {

inline constexpr const char* kTestHost = "https://tarn.test";

// 2025-03-12, a Wednesday, 14:05:09 UTC.
inline std::chrono::system_clock::time_point test_now() {
  using namespace std::chrono;
  return date::sys_days{date::year{2025} / 3 / 12} + hours{14} + minutes{5} + seconds{9};
}

struct CommandFixture {
  testing::TempDir dir;
  MapEnvironment env;
  testing::FakeTransport transport;
  testing::MemoryCredentialStore store;
  client::ApiClient api;
  StringWriter out;
  StringWriter err;
  FixedClock clock{test_now()};
  cli::App app{kTestHost, {}, &store, &api, out, err, env, clock};
  ContextPtr ctx = Context::with_cancel(Context::background());

  CommandFixture() {
    env.set("TARN_CONFIG_DIR", dir.path());
    api.host = kTestHost;
    api.invocation_id = "11111111-2222-4333-8444-555555555555";
    api.command = "test";
    api.transport = &transport;
    api.store = &store;
    api.env = &env;
    api.identity_api_host = "api.workos.com";
    api.version = "test";
    store.sessions[kTestHost] = {testing::jwt_expiring_in(3600), "refresh-1"};
  }

  void select_project(const std::string& slug) { app.config.set_project(kTestHost, slug); }

  // Answers the next GET of `path_and_query`.
  void answer(const std::string& path_and_query, int status, const std::string& body) {
    transport.on("GET", std::string(kTestHost) + path_and_query, testing::FakeTransport::Reply::json(status, body));
  }

  // The URLs requested, without the host.
  std::vector<std::string> requested() const {
    std::vector<std::string> out_urls;
    for (const client::HttpRequest& r : transport.requests()) out_urls.push_back(r.url.substr(std::string(kTestHost).size()));
    return out_urls;
  }
};

}  // namespace tarn::commands
