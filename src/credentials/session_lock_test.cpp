#include "credentials/session_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "util/files.h"
#include "testing/temp_dir.h"

namespace tarn::credentials {
namespace {

using std::chrono::milliseconds;

TEST(LockFileNameTest, HashesTheHostAsSpelled) {
  std::string lower = lock_file_name("https://tarn.test");
  EXPECT_TRUE(std::regex_match(lower, std::regex("session-[0-9a-f]{16}\\.lock"))) << lower;
  EXPECT_NE(lower, lock_file_name("https://TARN.test"));
  // SHA-256("abc") begins ba7816bf8f01cfea.
  EXPECT_EQ(lock_file_name("abc"), "session-ba7816bf8f01cfea.lock");
}

struct LockFixture {
  testing::TempDir dir;
  MapEnvironment env;
  LockFixture() { env.set("TARN_CONFIG_DIR", dir.path() + "/config"); }
  std::string lock_path(const std::string& host) const { return dir.path() + "/config/" + lock_file_name(host); }
};

TEST(LockCredentialsTest, CreatesAndReleasesTheLockFile) {
  LockFixture f;
  auto lock = lock_credentials(Context::background(), f.env, "https://tarn.test");
  ASSERT_TRUE(lock) << lock.error().message();
  struct stat st {};
  ASSERT_EQ(::stat(f.lock_path("https://tarn.test").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  struct stat dir_st {};
  ASSERT_EQ(::stat((f.dir.path() + "/config").c_str(), &dir_st), 0);
  EXPECT_EQ(dir_st.st_mode & 0777, 0700u);
  auto content = read_file(f.lock_path("https://tarn.test"));
  ASSERT_TRUE(content);
  EXPECT_TRUE(std::regex_match(*content, std::regex("pid=[0-9]+\ncreated=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n")))
      << *content;
  lock->release();
  EXPECT_FALSE(std::filesystem::exists(f.lock_path("https://tarn.test")));
  lock->release();  // a second release does nothing
}

TEST(LockCredentialsTest, SecondHolderWaitsForRelease) {
  LockFixture f;
  auto first = lock_credentials(Context::background(), f.env, "https://tarn.test");
  ASSERT_TRUE(first);
  std::atomic<bool> acquired{false};
  std::thread second([&] {
    auto lock = lock_credentials(Context::background(), f.env, "https://tarn.test");
    EXPECT_TRUE(lock) << lock.error().message();
    acquired = true;
  });
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(acquired);
  first->release();
  second.join();
  EXPECT_TRUE(acquired);
}

TEST(LockCredentialsTest, HostsDifferingInCaseUseTwoLocks) {
  LockFixture f;
  auto a = lock_credentials(Context::background(), f.env, "https://tarn.test");
  auto b = lock_credentials(Context::background(), f.env, "https://TARN.test", {milliseconds(200), milliseconds(50)});
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

TEST(LockCredentialsTest, StaleLockFailsAtTheLimitNamingTheFile) {
  LockFixture f;
  ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/config"));
  ASSERT_FALSE(create_new_file(f.lock_path("h"), "pid=1\n"));
  auto lock = lock_credentials(Context::background(), f.env, "h", {milliseconds(250), milliseconds(50)});
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), "another Tarn process holds the session lock at " + f.lock_path("h") +
                                        "; if it has stopped, remove that lock file");
  // Removing the stale file cures it.
  std::filesystem::remove(f.lock_path("h"));
  EXPECT_TRUE(lock_credentials(Context::background(), f.env, "h", {milliseconds(250), milliseconds(50)}));
}

TEST(LockCredentialsTest, CancellationEndsTheWait) {
  LockFixture f;
  auto held = lock_credentials(Context::background(), f.env, "h");
  ASSERT_TRUE(held);
  ContextPtr ctx = Context::with_cancel(Context::background());
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(150));
    ctx->cancel();
  });
  auto lock = lock_credentials(ctx, f.env, "h");
  canceller.join();
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), "context canceled");
  EXPECT_TRUE(std::filesystem::exists(f.lock_path("h"))) << "the other holder's file stays";
}

}  // namespace
}  // namespace tarn::credentials
