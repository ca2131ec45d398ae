// A service client wired to a fake transport and an in-memory session, for
// unit tests (header only; not part of the program).
#pragma once

#include <string>

#include "client/api_client.h"
#include "testing/fake_transport.h"
#include "testing/memory_credential_store.h"
#include "testing/test_time.h"
#include "testing/test_tokens.h"
#include "util/clock.h"
#include "util/environment.h"

namespace tarn::testing {

inline constexpr const char* kTestHost = "https://tarn.test";

// Whether a test starts with a stored session for kTestHost.
enum class Session { signed_in, signed_out };

struct TestClient {
  FakeTransport transport;
  MemoryCredentialStore store;
  MapEnvironment env;
  FixedClock fixed_clock{test_now()};
  client::ApiClient client;
  std::string token = jwt_expiring_in(3600, "first");

  explicit TestClient(Session session = Session::signed_in) {
    client.invocation_id = "0b6f3a52-8d1e-4c1a-9f3e-2a7c5d9e1b40";
    client.command = "test.command";
    client.host = kTestHost;
    client.transport = &transport;
    client.store = &store;
    client.env = &env;
    client.clock = &fixed_clock;
    client.version = "c8724418";
    client.identity_api_host = "api.workos.com";
    if (session == Session::signed_in) store.sessions[kTestHost] = {token, "refresh-1"};
  }

  static std::string url(const std::string& path) { return std::string(kTestHost) + path; }

  // The sign-in configuration and one refresh exchange that yields `new_token`.
  void expect_refresh(const std::string& new_token) {
    transport.on(
        "GET", url("/api/cli/config"),
        FakeTransport::Reply::json(
            200, R"({"contract":"tarn.cli.v1","workos_client_id":"client_1",)"
                 R"("device_authorization_endpoint":"https://api.workos.com/user_management/authorize/device",)"
                 R"("token_endpoint":"https://api.workos.com/user_management/authenticate"})"));
    transport.on(
        "POST", "https://api.workos.com/user_management/authenticate",
        FakeTransport::Reply::json(200, R"({"access_token":")" + new_token + R"(","refresh_token":"refresh-2"})"));
  }
};

}  // namespace tarn::testing
