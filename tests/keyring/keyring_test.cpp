// The credential store against a real Secret Service, one suite per state
// of the keyring that with_keyring.sh sets up (TARN_KEYRING_STATE names it).
// Every way of not reaching the keyring must end in the file fallback at
// once: the bounds below catch a hang (the library defaults would wait 25
// or 90 seconds), they do not measure speed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "credentials/credentials_file.h"
#include "credentials/secret_service.h"
#include "credentials/system_store.h"
#include "json/parse.h"
#include "process.h"
#include "support/mock_server.h"
#include "support/child_process.h"
#include "support/tarn_env.h"
#include "util/clock.h"
#include "util/environment.h"

namespace tarn::credentials {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHangBound = std::chrono::seconds(5);
constexpr const char* kService = "Tarn CLI";

// secret-tool, the reference client of the Secret Service.
e2e::ProcessResult secret_tool(const std::vector<std::string>& args, const std::string& input = {}) {
  std::vector<std::string> argv{"/usr/bin/secret-tool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::map<std::string, std::string> env;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR", "PATH"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  return e2e::run_process(argv, env, input, std::chrono::seconds(10));
}

void require_state(const char* state) {
  const char* actual = std::getenv("TARN_KEYRING_STATE");
  if (actual == nullptr || std::string(actual) != state) {
    GTEST_SKIP() << "needs a keyring in state " << state << " (run through with_keyring.sh)";
  }
}

// The session bus of this test run, as the environment of a tarn run names it.
MapEnvironment session_bus_environment() {
  MapEnvironment env;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    if (const char* v = std::getenv(name)) env.set(name, v);
  }
  return env;
}

struct StoreFixture {
  e2e::TempDir dir;
  MapEnvironment env = session_bus_environment();
  SecretServiceKeyring keyring{Context::background(), env};
  SystemCredentialStore store{env, system_clock(), keyring};
  StoreFixture() { env.set("TARN_CONFIG_DIR", dir.path()); }
  bool file_exists() const { return std::filesystem::exists(dir.path() + "/credentials.json"); }
};

class KeyringUnlocked : public ::testing::Test {
 protected:
  void SetUp() override { require_state("unlocked"); }
};

TEST_F(KeyringUnlocked, StoresReplacesReadsAndDeletes) {
  const MapEnvironment env = session_bus_environment();
  SecretServiceKeyring keyring(Context::background(), env);
  const std::string account = "https://store.test";
  auto missing = keyring.get(kService, account);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::NotExist));
  EXPECT_EQ(missing.error().message(), "secret not found in keyring");

  ASSERT_FALSE(keyring.set(kService, account, "one"));
  ASSERT_FALSE(keyring.set(kService, account, "two"));
  auto got = keyring.get(kService, account);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, "two");

  // One item, labelled as other tools show it.
  e2e::ProcessResult search = secret_tool({"search", "--all", "service", kService, "username", account});
  std::size_t items = 0;
  for (std::size_t at = search.out.find("[/"); at != std::string::npos; at = search.out.find("[/", at + 1)) ++items;
  EXPECT_EQ(items, 1u) << search.out;
  EXPECT_NE(search.out.find("label = Password for 'https://store.test' on 'Tarn CLI'"), std::string::npos)
      << search.out;

  ASSERT_FALSE(keyring.remove(kService, account));
  EXPECT_TRUE(keyring.get(kService, account).error().is(ErrorKind::NotExist));
  EXPECT_TRUE(keyring.remove(kService, account).is(ErrorKind::NotExist));
}

// The bus is the one the run's environment names, whatever the process's
// own environment says.
TEST_F(KeyringUnlocked, ReachesTheBusOfTheRunsEnvironment) {
  const MapEnvironment no_bus;
  SecretServiceKeyring keyring(Context::background(), no_bus);
  auto got = keyring.get(kService, "https://elsewhere.test");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "secret service: open the session bus: no medium found");
}

TEST_F(KeyringUnlocked, InteroperatesWithSecretTool) {
  const MapEnvironment env = session_bus_environment();
  SecretServiceKeyring keyring(Context::background(), env);
  ASSERT_EQ(secret_tool({"store", "--label=theirs", "service", kService, "username", "https://theirs.test"},
                        "stored by secret-tool")
                .exit_code,
            0);
  auto theirs = keyring.get(kService, "https://theirs.test");
  ASSERT_TRUE(theirs) << theirs.error().message();
  EXPECT_EQ(*theirs, "stored by secret-tool");

  ASSERT_FALSE(keyring.set(kService, "https://ours.test", "{\"access_token\":\"a\"}"));
  e2e::ProcessResult lookup = secret_tool({"lookup", "service", kService, "username", "https://ours.test"});
  EXPECT_EQ(lookup.out, "{\"access_token\":\"a\"}");
}

TEST_F(KeyringUnlocked, SystemStoreMovesTheSessionIntoTheKeyring) {
  StoreFixture f;
  ASSERT_FALSE(CredentialsFile(f.env).save("https://Move.test", "old", "old-refresh"));
  auto where = f.store.save("https://MOVE.test", {"a", "r"});
  ASSERT_TRUE(where) << where.error().message();
  EXPECT_EQ(*where, "system keyring");
  EXPECT_FALSE(f.file_exists());
  EXPECT_EQ(secret_tool({"lookup", "service", kService, "username", "https://move.test"}).out,
            "{\"access_token\":\"a\",\"refresh_token\":\"r\"}");
  auto loaded = f.store.load("https://move.test");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->refresh_token, "r");
  ASSERT_FALSE(f.store.remove("https://move.test"));
  EXPECT_EQ(secret_tool({"lookup", "service", kService, "username", "https://move.test"}).exit_code, 1);
  // Nothing stored anywhere: deleting still succeeds.
  EXPECT_FALSE(f.store.remove("https://move.test"));
}

TEST_F(KeyringUnlocked, SignInKeepsTheSessionInTheKeyring) {
  e2e::MockServer mock;
  ASSERT_TRUE(mock.running());
  e2e::TarnEnv tarn(mock.url());
  tarn.use_session_bus();
  mock.settings(json::Object{{"pending_polls", 0}});
  e2e::ProcessResult login = tarn.run({"auth", "login", "--no-open"});
  ASSERT_EQ(login.exit_code, 0) << login.err;
  EXPECT_NE(login.out.find("Authenticated with Tarn. Credentials saved in system keyring.\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tarn.config_dir() + "/credentials.json"));
  auto secret = json::parse(secret_tool({"lookup", "service", kService, "username", mock.url()}).out);
  ASSERT_TRUE(secret && secret->is_object());
  EXPECT_FALSE(secret->find("access_token")->as_string().empty());

  EXPECT_EQ(tarn.run({"auth", "status"}).exit_code, 0);
  EXPECT_EQ(tarn.run({"auth", "logout"}).exit_code, 0);
  EXPECT_EQ(secret_tool({"lookup", "service", kService, "username", mock.url()}).exit_code, 1);
}

// Stops the keyring daemon until the object goes, as a hung daemon.
class FrozenDaemon {
 public:
  explicit FrozenDaemon(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
  ~FrozenDaemon() { thaw(); }
  void thaw() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

// The keyring stops answering while a refresh is under way: the new pair
// goes to the credentials file and the keyring keeps the older one, whose
// refresh token the provider has spent. Once the keyring answers again,
// the session must go on with the newer pair, and the next refresh moves
// it into the keyring.
TEST_F(KeyringUnlocked, RefreshWhileTheKeyringIsStoppedKeepsTheSession) {
  const char* daemon = std::getenv("TARN_KEYRING_DAEMON_PID");
  if (daemon == nullptr || std::atoi(daemon) <= 0) GTEST_SKIP() << "needs the keyring daemon's process id";
  e2e::MockServer mock;
  ASSERT_TRUE(mock.running());
  e2e::TarnEnv tarn(mock.url());
  tarn.use_session_bus();
  // A session in the keyring whose access token is due for a refresh.
  mock.settings(json::Object{{"pending_polls", 0}, {"access_token_ttl", 30}});
  e2e::ProcessResult login = tarn.run({"auth", "login", "--no-open"});
  ASSERT_EQ(login.exit_code, 0) << login.err;
  ASSERT_NE(login.out.find("Credentials saved in system keyring."), std::string::npos) << login.out;

  // The daemon stops once the session has been read, while the exchange
  // is on its way (its answer takes 3 s).
  mock.reset();
  mock.settings(json::Object{{"token_delay_ms", 3000}});
  auto run = tarn.start({"auth", "status"});
  for (int i = 0; i < 500 && mock.requests_to("GET", "/api/cli/config").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(mock.requests_to("GET", "/api/cli/config").size(), 1u);
  FrozenDaemon frozen(std::atoi(daemon));
  e2e::ProcessResult refreshed = run->finish(std::chrono::seconds(30));
  frozen.thaw();
  ASSERT_EQ(refreshed.exit_code, 0) << refreshed.err;
  ASSERT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 1u);
  ASSERT_TRUE(std::filesystem::exists(tarn.config_dir() + "/credentials.json"));

  // The keyring answers again and still holds the older pair.
  mock.settings(json::Object{{"token_delay_ms", nullptr}});
  e2e::ProcessResult status = tarn.run({"auth", "status"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 1u);

  // A refresh moves the session back into the keyring.
  e2e::ProcessResult again = tarn.run({"auth", "refresh"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(mock.requests_to("POST", "/user_management/authenticate").size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(tarn.config_dir() + "/credentials.json"));
  auto secret = json::parse(secret_tool({"lookup", "service", kService, "username", mock.url()}).out);
  ASSERT_TRUE(secret && secret->is_object());
  auto used = mock.requests_to("GET", "/api/cli/v1/context");
  ASSERT_FALSE(used.empty());
  EXPECT_EQ("Bearer " + std::string(secret->find("access_token")->as_string()),
            used.back().find("headers")->find("Authorization")->as_string());
}

// The keyring can't be used: every operation fails at once (never "not
// found"), and the system store falls back to its file.
void expect_fallback(const std::string& error_pattern) {
  StoreFixture f;
  const std::string host = "https://fallback.test";

  auto started = Clock::now();
  auto read = f.keyring.get(kService, host);
  EXPECT_LT(Clock::now() - started, kHangBound);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().is(ErrorKind::NotExist));
  EXPECT_TRUE(std::regex_search(read.error().message(), std::regex(error_pattern))) << read.error().message();

  started = Clock::now();
  auto where = f.store.save(host, {"a", "r"});
  EXPECT_LT(Clock::now() - started, kHangBound);
  ASSERT_TRUE(where) << where.error().message();
  EXPECT_EQ(*where, "0600 credentials file");

  started = Clock::now();
  auto loaded = f.store.load(host);
  EXPECT_LT(Clock::now() - started, kHangBound);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->access_token, "a");

  started = Clock::now();
  Error removed = f.store.remove(host);
  EXPECT_LT(Clock::now() - started, kHangBound);
  EXPECT_FALSE(removed) << removed.message();
  EXPECT_FALSE(f.file_exists());
}

TEST(KeyringLocked, DismissedUnlockPromptFallsBackToTheFile) {
  require_state("locked");
  expect_fallback("dismissed");
}

// The agent protocol server's keyring never shows an unlock prompt: a
// locked collection fails at once, before any prompt is started.
TEST(KeyringLocked, KeyringWithoutPromptsFailsAtOnce) {
  require_state("locked");
  SecretServiceTiming timing;
  timing.prompts = false;
  const MapEnvironment env = session_bus_environment();
  SecretServiceKeyring keyring(Context::background(), env, timing);
  auto started = Clock::now();
  auto read = keyring.get(kService, "https://no-prompt.test");
  EXPECT_LT(Clock::now() - started, kHangBound);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find("may not prompt"), std::string::npos) << read.error().message();
}

TEST(KeyringNoCollection, FallsBackToTheFile) {
  require_state("no-collection");
  expect_fallback("no login or default collection");
}

TEST(KeyringNoService, FallsBackToTheFile) {
  require_state("no-service");
  expect_fallback("org\\.freedesktop\\.DBus\\.Error\\.ServiceUnknown");
}

// A daemon that stopped answering costs one call's time limit per run;
// the file fallback works, but a sign-out fails since the keyring may
// still hold the session.
TEST(KeyringFrozen, StoppedDaemonIsAskedOnceAndNeverTakenForEmpty) {
  require_state("frozen");
  StoreFixture f;
  const std::string host = "https://frozen.test";

  auto started = Clock::now();
  auto read = f.keyring.get(kService, host);
  EXPECT_LT(Clock::now() - started, kHangBound);
  ASSERT_FALSE(read);
  EXPECT_TRUE(std::regex_search(read.error().message(), std::regex("Timeout|timed out"))) << read.error().message();
  EXPECT_TRUE(f.keyring.unresponsive());

  // Every later call fails at once.
  started = Clock::now();
  auto missing = f.store.load(host);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "the system keyring did not answer in time, and the credentials file holds no session");
  auto where = f.store.save(host, {"a", "r"});
  ASSERT_TRUE(where) << where.error().message();
  EXPECT_EQ(*where, "0600 credentials file");
  auto loaded = f.store.load(host);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->access_token, "a");
  Error removed = f.store.remove(host);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(250));
  EXPECT_EQ(removed.message(),
            "the session in the system keyring may remain: the keyring did not answer in time; run `tarn auth "
            "logout --local-only` once it answers");
  EXPECT_FALSE(f.file_exists());
}

TEST(KeyringFrozen, LogoutFailsWhileTheKeyringMayHoldTheSession) {
  require_state("frozen");
  e2e::MockServer mock;
  ASSERT_TRUE(mock.running());
  e2e::TarnEnv tarn(mock.url());
  tarn.use_session_bus();
  tarn.store_session(mock.url(), mock.new_session());
  auto started = Clock::now();
  e2e::ProcessResult out = tarn.run({"auth", "logout", "--local-only"});
  EXPECT_LT(Clock::now() - started, kHangBound);
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.out, "");
  EXPECT_NE(out.err.find("the session in the system keyring may remain"), std::string::npos) << out.err;
  EXPECT_FALSE(std::filesystem::exists(tarn.config_dir() + "/credentials.json"));
}

// No bus at all, in the ways a machine can lack one. These change the
// process environment, which sd-bus reads.
class KeyringNoBus : public ::testing::Test {
 protected:
  void SetUp() override { require_state("no-bus"); }
  void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST_F(KeyringNoBus, RuntimeDirectoryWithoutBus) { expect_fallback("open the session bus: no such file or directory"); }

TEST_F(KeyringNoBus, NoAddressAtAll) {
  std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  expect_fallback("open the session bus: no medium found");
  if (!runtime.empty()) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TEST_F(KeyringNoBus, StaleSocket) {
  e2e::TempDir dir;
  std::string path = dir.file("bus");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  expect_fallback("connection refused");
}

TEST_F(KeyringNoBus, SocketThatNeverAnswers) {
  e2e::TempDir dir;
  std::string path = dir.file("bus");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 16), 0);  // connections queue, nobody accepts
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  expect_fallback("no answer in time");
  ::close(fd);
}

}  // namespace
}  // namespace tarn::credentials
