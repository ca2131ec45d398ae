#include "credentials/system_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "util/files.h"
#include "testing/temp_dir.h"
#include "testing/test_time.h"

namespace tarn::credentials {
namespace {

// A keyring in memory that can be switched off like an unreachable
// Secret Service.
class FakeKeyring final : public Keyring {
 public:
  bool reachable = true;
  bool frozen = false;  // there, but its calls time out
  int calls = 0;
  std::map<std::pair<std::string, std::string>, std::string> items;

  Result<std::string> get(const std::string& service, const std::string& account) override {
    ++calls;
    if (frozen) return timed_out();
    if (!reachable) return unreachable();
    auto it = items.find({service, account});
    if (it == items.end()) return secret_not_found();
    return it->second;
  }
  Error set(const std::string& service, const std::string& account, const std::string& secret) override {
    ++calls;
    if (frozen) return timed_out();
    if (!reachable) return unreachable();
    items[{service, account}] = secret;
    return {};
  }
  Error remove(const std::string& service, const std::string& account) override {
    ++calls;
    if (frozen) return timed_out();
    if (!reachable) return unreachable();
    if (items.erase({service, account}) == 0) return secret_not_found();
    return {};
  }

  bool unresponsive() const override { return frozen; }

 private:
  static Error unreachable() { return Error::plain("secret service: open the session bus: no medium found"); }
  static Error timed_out() { return Error::plain("secret service: OpenSession: connection timed out"); }
};

struct StoreFixture {
  testing::TempDir dir;
  MapEnvironment env;
  FakeKeyring keyring;
  FixedClock clock{testing::test_now()};
  SystemCredentialStore store{env, clock, keyring};

  StoreFixture() { env.set("TARN_CONFIG_DIR", dir.path() + "/cfg"); }
  std::string credentials_path() const { return dir.path() + "/cfg/credentials.json"; }
  bool file_exists() const { return std::filesystem::exists(credentials_path()); }
  std::string file_text() const {
    auto text = read_file(credentials_path());
    return text ? *text : "";
  }
};

TEST(SystemStoreTest, EnvironmentTokenWinsAndTouchesNothing) {
  StoreFixture f;
  f.keyring.items[{"Tarn CLI", "https://tarn.test"}] = R"({"access_token":"k","refresh_token":"r"})";
  f.env.set("TARN_TOKEN", "  env-token \n");
  auto got = f.store.load("https://tarn.test");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->access_token, "env-token");
  EXPECT_EQ(got->refresh_token, "");
  EXPECT_EQ(f.keyring.calls, 0);
  EXPECT_FALSE(f.store.lock_session(Context::background(), "https://tarn.test")->held());
}

TEST(SystemStoreTest, SavesInKeyringUnderLowerCaseAccount) {
  StoreFixture f;
  auto where = f.store.save(" HTTPS://Tarn.Test ", {"a", "r"});
  ASSERT_TRUE(where);
  EXPECT_EQ(*where, "system keyring");
  EXPECT_EQ((f.keyring.items[{"Tarn CLI", "https://tarn.test"}]), R"({"access_token":"a","refresh_token":"r"})");
  auto got = f.store.load("https://TARN.test");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->access_token, "a");
  EXPECT_FALSE(f.file_exists());
}

TEST(SystemStoreTest, FallsBackToPrivateFileAndBack) {
  StoreFixture f;
  f.keyring.reachable = false;
  ASSERT_EQ(*f.store.save("https://other.test", {"o", "p"}), "0600 credentials file");
  ASSERT_EQ(*f.store.save("https://tarn.test", {"a", "r"}), "0600 credentials file");
  EXPECT_EQ(f.file_text(),
            "{\n"
            "  \"https://other.test\": {\n"
            "    \"access_token\": \"o\",\n"
            "    \"refresh_token\": \"p\"\n"
            "  },\n"
            "  \"https://tarn.test\": {\n"
            "    \"access_token\": \"a\",\n"
            "    \"refresh_token\": \"r\"\n"
            "  }\n"
            "}\n");
  struct stat st {};
  ASSERT_EQ(::stat(f.credentials_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((f.dir.path() + "/cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(f.store.load("https://tarn.test")->access_token, "a");

  // The keyring is back: the session moves there, the file keeps the other host.
  f.keyring.reachable = true;
  ASSERT_EQ(*f.store.save("https://tarn.test", {"a2", "r2"}), "system keyring");
  EXPECT_EQ(f.file_text().find("tarn.test"), std::string::npos);
  ASSERT_EQ(*f.store.save("https://other.test", {"o2", "p2"}), "system keyring");
  EXPECT_FALSE(f.file_exists()) << "the last entry takes the file with it";
  for (const auto& entry : std::filesystem::directory_iterator(f.dir.path() + "/cfg")) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST(SystemStoreTest, KeyringWithoutItemFallsBackToFile) {
  StoreFixture f;
  CredentialsFile file(f.env);
  ASSERT_FALSE(file.save("https://tarn.test", "file-token", "file-refresh"));
  auto got = f.store.load("https://tarn.test");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->access_token, "file-token");
}

// A refresh while the keyring can't be used saves the new pair in the file
// and leaves the older one in the keyring, its refresh token spent. The
// newer pair must be the one read once the keyring answers again, until a
// save puts it in the keyring.
TEST(SystemStoreTest, PairSavedDuringAnOutageOutranksTheKeyringsOlderOne) {
  struct Case {
    const char* name;
    bool reachable;
    bool frozen;
  };
  const Case cases[] = {
      {"unreachable", false, false},
      {"stopped answering", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    ASSERT_EQ(*f.store.save("https://tarn.test", {"a1", "r1"}), "system keyring");
    f.keyring.reachable = c.reachable;
    f.keyring.frozen = c.frozen;
    ASSERT_EQ(*f.store.save("https://tarn.test", {"a2", "r2"}), "0600 credentials file");
    f.keyring.reachable = true;
    f.keyring.frozen = false;

    auto loaded = f.store.load("https://TARN.test");
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->access_token, "a2");
    EXPECT_EQ(loaded->refresh_token, "r2");

    ASSERT_EQ(*f.store.save("https://tarn.test", {"a3", "r3"}), "system keyring");
    EXPECT_FALSE(f.file_exists());
    EXPECT_EQ(f.store.load("https://tarn.test")->refresh_token, "r3");
  }
}

TEST(SystemStoreTest, LoadFailures) {
  struct Case {
    const char* name;
    const char* keyring_secret;  // null: no item
    const char* file;            // null: no file
    const char* message;
  };
  const Case cases[] = {
      {"nothing anywhere", nullptr, nullptr, "secret not found in keyring"},
      {"file holds null", nullptr, "null", "secret not found in keyring"},
      {"file is not JSON", nullptr, "{", "unexpected end of JSON input"},
      {"file is a list", nullptr, "[]", "json: cannot unmarshal array into credentials map"},
      {"keyring secret is not JSON", "oops", "{}", "decode keyring credentials: invalid character 'o' looking for beginning of value"},
      {"keyring secret has a wrong type", R"({"access_token":1})", nullptr,
       "decode keyring credentials: json: cannot unmarshal number into credentials.access_token of type string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    if (c.keyring_secret) f.keyring.items[{"Tarn CLI", "h"}] = c.keyring_secret;
    if (c.file) {
      ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/cfg"));
      ASSERT_FALSE(create_new_file(f.credentials_path(), c.file));
    }
    auto got = f.store.load("h");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(SystemStoreTest, SaveFailsWhenFileFallbackFails) {
  StoreFixture f;
  f.keyring.reachable = false;
  // A file where the configuration directory should be.
  ASSERT_FALSE(create_new_file(f.dir.path() + "/cfg", "x"));
  auto where = f.store.save("h", {"a", "r"});
  ASSERT_FALSE(where);
  EXPECT_EQ(where.error().message().rfind("system keyring unavailable and secure file fallback failed: ", 0), 0u)
      << where.error().message();
}

TEST(SystemStoreTest, DeleteRules) {
  struct Case {
    const char* name;
    bool reachable;
    bool in_keyring;
    bool in_file;
    bool file_broken;
    const char* message;  // empty: success
  };
  const Case cases[] = {
      {"nothing stored", true, false, false, false, ""},
      {"keyring only", true, true, false, false, ""},
      {"keyring and file", true, true, true, false, ""},
      {"unreachable keyring, session in file", false, false, true, false, ""},
      {"unreachable keyring, nothing in file", false, false, false, false,
       "secret service: open the session bus: no medium found"},
      {"unreachable keyring, broken file", false, false, false, true,
       "secret service: open the session bus: no medium found\nunexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    if (c.in_keyring) f.keyring.items[{"Tarn CLI", "h"}] = "{}";
    if (c.in_file) {
      ASSERT_FALSE(CredentialsFile(f.env).save("h", "a", "r"));
    }
    if (c.file_broken) {
      ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/cfg"));
      ASSERT_FALSE(create_new_file(f.credentials_path(), "{"));
    }
    f.keyring.reachable = c.reachable;
    Error err = f.store.remove("h");
    EXPECT_EQ(err.message(), c.message);
    EXPECT_TRUE(f.keyring.items.empty());
    if (!c.file_broken) {
      EXPECT_FALSE(f.file_exists());
    }
  }
}

TEST(SystemStoreTest, FrozenKeyringIsNeverTakenForAnEmptyOne) {
  // A keyring that stopped answering may hold the session.
  StoreFixture f;
  f.keyring.items[{"Tarn CLI", "h"}] = R"({"access_token":"k","refresh_token":"r"})";
  f.keyring.frozen = true;
  auto missing = f.store.load("h");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "the system keyring did not answer in time, and the credentials file holds no session");

  // The file's copy is read as usual, and saving falls back to the file.
  ASSERT_FALSE(CredentialsFile(f.env).save("h", "a", "r"));
  auto loaded = f.store.load("h");
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->access_token, "a");
  EXPECT_EQ(*f.store.save("h", {"a2", "r2"}), "0600 credentials file");

  // Sign-out removes the file's copy but fails, naming the copy that may remain.
  Error removed = f.store.remove("h");
  EXPECT_EQ(removed.message(),
            "the session in the system keyring may remain: the keyring did not answer in time; run `tarn auth "
            "logout --local-only` once it answers");
  EXPECT_FALSE(f.file_exists());
  EXPECT_EQ(f.keyring.items.size(), 1u);

  // Once it answers, a sign-out removes that copy too.
  f.keyring.frozen = false;
  EXPECT_FALSE(f.store.remove("h"));
  EXPECT_TRUE(f.keyring.items.empty());
}

TEST(SystemStoreTest, DiagnosticLoadNeverAsksTheKeyring) {
  StoreFixture f;
  f.keyring.items[{"Tarn CLI", "h"}] = R"({"access_token":"k"})";
  auto from_keyring_only = f.store.load_diagnostic(Context::background(), "h");
  ASSERT_FALSE(from_keyring_only);
  EXPECT_EQ(from_keyring_only.error().message(), "secret not found in keyring");
  ASSERT_FALSE(CredentialsFile(f.env).save("h", "file", ""));
  EXPECT_EQ(f.store.load_diagnostic(Context::background(), "h")->access_token, "file");
  f.env.set("TARN_TOKEN", "env");
  EXPECT_EQ(f.store.load_diagnostic(Context::background(), "h")->access_token, "env");
  ContextPtr ended = Context::with_cancel(Context::background());
  ended->cancel();
  EXPECT_EQ(f.store.load_diagnostic(ended, "h").error().message(), "diagnostic credential deadline exceeded");
  EXPECT_EQ(f.keyring.calls, 0);
}

TEST(SystemStoreTest, LockSessionTakesTheHostLock) {
  StoreFixture f;
  auto lock = f.store.lock_session(Context::background(), "https://tarn.test");
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->held());
  EXPECT_TRUE(std::filesystem::exists(f.dir.path() + "/cfg/" + lock_file_name("https://tarn.test")));
}

}  // namespace
}  // namespace tarn::credentials
