// Proxies of the real binary, chosen from the environment as Go programs
// choose them, with tarn-mock as the service or as the proxy.
#include <gtest/gtest.h>

#include "support/error_envelope.h"
#include "support/mock_server.h"
#include "support/refusing_port.h"
#include "support/tarn_env.h"

namespace tarn::e2e {
namespace {

const char* const kProxyVariables[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                                       "ALL_PROXY",  "all_proxy"};

class ProxyE2E : public ::testing::Test {
 protected:
  MockServer mock;
  void SetUp() override { ASSERT_TRUE(mock.running()); }
};

TEST_F(ProxyE2E, LoopbackHostsAreNeverProxied) {
  RefusingPort dead;
  const std::string port = std::to_string(mock.port());
  for (const std::string& host : {mock.url(), "http://localhost:" + port}) {
    SCOPED_TRACE(host);
    TarnEnv tarn(host);
    tarn.store_session(host, mock.new_session());
    for (const char* name : kProxyVariables) tarn.env[name] = dead.url();
    ProcessResult r = tarn.run({"projects", "list"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

TEST_F(ProxyE2E, AnHttpsHostGoesThroughTheProxy) {
  TarnEnv tarn("https://api.tarn.example");
  tarn.env["TARN_TOKEN"] = "token-from-outside";
  tarn.env["HTTPS_PROXY"] = mock.url();
  ProcessResult r = tarn.run({"projects", "list"});
  EXPECT_EQ(r.exit_code, 1);
  auto tunnels = mock.requests_to("CONNECT", "api.tarn.example:443");
  EXPECT_EQ(tunnels.size(), 1u) << r.err;
}

TEST_F(ProxyE2E, AnUnreachableProxyIsNamedInTheError) {
  RefusingPort dead;
  TarnEnv tarn("https://api.tarn.example");
  tarn.env["TARN_TOKEN"] = "token-from-outside";
  tarn.env["https_proxy"] = dead.url();
  ProcessResult r = tarn.run({"projects", "list"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(error_message(r), "Get \"https://api.tarn.example/api/cli/v1/context\": proxy " + dead.url() +
                                  " cannot be reached: connection refused");
}

}  // namespace
}  // namespace tarn::e2e
