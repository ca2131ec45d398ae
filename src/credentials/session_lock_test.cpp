/*
 * Tests the session lock: the file's name, mode, content and removal, waiting for a live holder,
 * failing at the limit, cancellation, and taking over files whose holder has ended. Each test
 * points TARN_CONFIG_DIR at a temporary directory through LockFixture. The helpers fake other
 * holders: ended_process gives a reaped process id, OtherProcess a running process that is not
 * tarn, and lock_content_of writes real lock lines for a chosen process id.
 */
#include "credentials/session_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "util/files.h"
#include "util/process_start.h"
#include "testing/temp_dir.h"
#include "testing/test_time.h"

namespace tarn::credentials {
namespace {

using std::chrono::milliseconds;

TEST(LockFileNameTest, HashesTheHostAsSpelled) {
  std::string lower = lock_file_name("https://tarn.test");
  EXPECT_TRUE(std::regex_match(lower, std::regex("session-[0-9a-f]{16}\\.lock"))) << lower;
  // Only the case of the host differs, yet the names differ, because the host is hashed exactly as
  // spelled.
  EXPECT_NE(lower, lock_file_name("https://TARN.test"));
  // SHA-256("abc") begins ba7816bf8f01cfea.
  EXPECT_EQ(lock_file_name("abc"), "session-ba7816bf8f01cfea.lock");
}

// The config directory is not created here; lock_credentials creates it with mode 0700, as
// CreatesAndReleasesTheLockFile checks.
struct LockFixture {
  testing::TempDir dir;
  MapEnvironment env;
  FixedClock clock{testing::test_now()};
  LockFixture() { env.set("TARN_CONFIG_DIR", dir.path() + "/config"); }
  std::string lock_path(const std::string& host) const { return dir.path() + "/config/" + lock_file_name(host); }
};

TEST(LockCredentialsTest, CreatesAndReleasesTheLockFile) {
  LockFixture f;
  auto lock = lock_credentials(Context::background(), f.env, f.clock, "https://tarn.test");
  ASSERT_TRUE(lock) << lock.error().message();
  struct stat st {};
  ASSERT_EQ(::stat(f.lock_path("https://tarn.test").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  struct stat dir_st {};
  ASSERT_EQ(::stat((f.dir.path() + "/config").c_str(), &dir_st), 0);
  EXPECT_EQ(dir_st.st_mode & 0777, 0700u);
  auto content = read_file(f.lock_path("https://tarn.test"));
  ASSERT_TRUE(content);
  // The two lines for the user, then where the holder runs and when it started.
  EXPECT_TRUE(std::regex_match(*content, std::regex("pid=[0-9]+\ncreated=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n"
                                                    "boot_id=[0-9a-f-]+\npid_namespace=[0-9]+\nstart_time=[0-9]+\n")))
      << *content;
  lock->release();
  EXPECT_FALSE(std::filesystem::exists(f.lock_path("https://tarn.test")));
  lock->release();  // a second release does nothing
}

TEST(LockCredentialsTest, DatesTheLockByTheRunsClock) {
  LockFixture f;
  auto lock = lock_credentials(Context::background(), f.env, f.clock, "https://tarn.test");
  ASSERT_TRUE(lock) << lock.error().message();
  auto content = read_file(f.lock_path("https://tarn.test"));
  ASSERT_TRUE(content);
  // The created line comes from the fixture's fixed clock, not the wall clock.
  EXPECT_NE(content->find("\ncreated=2025-03-12T14:05:09Z\n"), std::string::npos) << *content;
}

// The second thread has the default 35 s limit. It cannot take over the file, because the holder's
// pid is this process, so it polls every 100 ms until first->release() unlinks the file.
TEST(LockCredentialsTest, SecondHolderWaitsForRelease) {
  LockFixture f;
  auto first = lock_credentials(Context::background(), f.env, f.clock, "https://tarn.test");
  ASSERT_TRUE(first);
  std::atomic<bool> acquired{false};
  std::thread second([&] {
    auto lock = lock_credentials(Context::background(), f.env, f.clock, "https://tarn.test");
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
  auto a = lock_credentials(Context::background(), f.env, f.clock, "https://tarn.test");
  // The two spellings hash to different files, so b is taken at once within its 200 ms limit.
  auto b = lock_credentials(Context::background(), f.env, f.clock, "https://TARN.test", {milliseconds(200), milliseconds(50)});
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

// "pid=1\n" parses to pid 1 with no boot_id, so holder_ended treats it as possibly held. The taker
// polls for 250 ms, then fails naming the path.
TEST(LockCredentialsTest, StaleLockFailsAtTheLimitNamingTheFile) {
  LockFixture f;
  ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/config"));
  ASSERT_FALSE(create_new_file(f.lock_path("h"), "pid=1\n"));
  auto lock = lock_credentials(Context::background(), f.env, f.clock, "h", {milliseconds(250), milliseconds(50)});
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), "another Tarn process holds the session lock at " + f.lock_path("h") +
                                        "; if it has stopped, remove that lock file");
  // Removing the stale file cures it.
  std::filesystem::remove(f.lock_path("h"));
  EXPECT_TRUE(lock_credentials(Context::background(), f.env, f.clock, "h", {milliseconds(250), milliseconds(50)}));
}

TEST(LockCredentialsTest, CancellationEndsTheWait) {
  LockFixture f;
  auto held = lock_credentials(Context::background(), f.env, f.clock, "h");
  ASSERT_TRUE(held);
  ContextPtr ctx = Context::with_cancel(Context::background());
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(150));
    ctx->cancel();
  });
  // The default limit is 35 s, so only the cancel after 150 ms, seen by ctx->sleep_for, can end
  // this wait.
  auto lock = lock_credentials(ctx, f.env, f.clock, "h");
  canceller.join();
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), "context canceled");
  EXPECT_TRUE(std::filesystem::exists(f.lock_path("h"))) << "the other holder's file stays";
}

// A process id that no longer exists: a child that has been reaped.
pid_t ended_process() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// What `pid` would write into a lock file as its holder: this process's
// lines with that process id and, when it runs, its start time.
std::string lock_content_of(LockFixture& f, pid_t pid) {
  auto lock = lock_credentials(Context::background(), f.env, f.clock, "probe");
  if (!lock) return {};
  std::string content = *read_file(f.lock_path("probe"));
  lock->release();
  content = "pid=" + std::to_string(pid) + content.substr(content.find('\n'));
  if (auto started = process_start_ticks(pid)) {
    std::size_t at = content.find("start_time=");
    content = content.substr(0, at) + "start_time=" + std::to_string(*started) + "\n";
  }
  return content;
}

// A live process that is not tarn, such as one that was given the process
// id of a holder that has ended.
class OtherProcess {
 public:
  // The child becomes `sleep 60`, or exits with 127 if exec fails; the destructor kills and reaps
  // it either way.
  OtherProcess() {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~OtherProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// `content` with the line that begins with `key` replaced by `line`.
std::string with_line(std::string content, const std::string& key, const std::string& line) {
  std::size_t at = content.find(key);
  if (at == std::string::npos) return content;
  // Replaces from `key` through the next newline inclusive, so an empty `line` deletes the whole
  // line.
  return content.replace(at, content.find('\n', at) + 1 - at, line);
}

TEST(LockCredentialsTest, LockOfAnEndedHolderIsTakenOverAtOnce) {
  LockFixture f;
  ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/config"));
  ASSERT_FALSE(create_new_file(f.lock_path("h"), lock_content_of(f, ended_process())));
  const auto start = std::chrono::steady_clock::now();
  // The holder's pid is gone in this boot and namespace, so the first take_over unlinks the file
  // and the retry creates it. That happens well inside one second, not at the 5 s limit.
  auto lock = lock_credentials(Context::background(), f.env, f.clock, "h", {milliseconds(5000), milliseconds(50)});
  ASSERT_TRUE(lock) << lock.error().message();
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
  EXPECT_EQ(read_file(f.lock_path("h"))->rfind("pid=" + std::to_string(::getpid()) + "\n", 0), 0u);
}

TEST(LockCredentialsTest, LocksThatMayStillBeHeldAreWaitedFor) {
  LockFixture f;
  const std::string ended = lock_content_of(f, ended_process());
  const std::string created = "created=2026-01-01T00:00:00Z\n";
  const std::string pid_line = ended.substr(0, ended.find('\n') + 1);
  struct Case {
    const char* name;
    std::string content;
  };
  // Each content below must make holder_ended say false: the parent still runs with a matching
  // start time; a running pid with no start time; no boot_id; a foreign boot_id on a file newer
  // than this boot; a foreign namespace; an empty read; or a first line that is not pid. So each
  // taker fails after 150 ms and leaves the file byte for byte.
  const Case cases[] = {
      {"running holder", lock_content_of(f, ::getppid())},
      {"running holder, no start time", with_line(lock_content_of(f, ::getppid()), "start_time=", "")},
      {"written the old way", pid_line + created},
      // Written since this boot began, so by another machine that shares
      // the directory: its processes can't be looked at from here.
      {"another boot", pid_line + created + "boot_id=00000000-0000-0000-0000-000000000000\npid_namespace=1\n"},
      {"another process namespace",
       ended.substr(0, ended.find("pid_namespace=")) + "pid_namespace=1\n"},
      {"not yet written", ""},
      {"no process id", "created=2026-01-01T00:00:00Z\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(f.lock_path("h"));
    ASSERT_FALSE(create_new_file(f.lock_path("h"), c.content)) << c.name;
    auto lock = lock_credentials(Context::background(), f.env, f.clock, "h", {milliseconds(150), milliseconds(50)});
    EXPECT_FALSE(lock) << c.name;
    EXPECT_EQ(*read_file(f.lock_path("h")), c.content) << c.name;
  }
}

// Locks whose holder can't be running are taken over on the first try,
// with no time to wait at all.
TEST(LockCredentialsTest, LocksOfHoldersThatCannotRunAreTakenOverAtOnce) {
  LockFixture f;
  OtherProcess other;
  auto other_started = process_start_ticks(other.pid());
  ASSERT_TRUE(other_started);
  const std::string mine = lock_content_of(f, ::getpid());
  const std::string earlier_boot = with_line(mine, "boot_id=", "boot_id=00000000-0000-0000-0000-000000000000\n");
  // The holder started before the process that was given its id.
  const std::string reused = with_line(lock_content_of(f, other.pid()), "start_time=",
                                       "start_time=" + std::to_string(*other_started - 1) + "\n");
  struct Case {
    const char* name;
    std::string content;
    std::time_t written;  // 0: now
  };
  const Case cases[] = {
      // Left behind when the machine stopped; its boot ended before this
      // one began, and its process id may name any process now, this one too.
      {"an earlier boot", earlier_boot, 1577836800},
      // The holder's process id now names a process that is not tarn.
      {"a reused process id", reused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/config"));
    std::filesystem::remove(f.lock_path("h"));
    ASSERT_FALSE(create_new_file(f.lock_path("h"), c.content));
    if (c.written != 0) {
      // Sets both access and modification times; holder_ended compares the modification time with
      // the start of this boot.
      const struct timespec times[2] = {{c.written, 0}, {c.written, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, f.lock_path("h").c_str(), times, 0), 0);
    }
    // A zero limit still allows one take-over, because take_over runs before the deadline check
    // and a success loops straight back to create the file.
    auto lock = lock_credentials(Context::background(), f.env, f.clock, "h", {milliseconds(0), milliseconds(50)});
    EXPECT_TRUE(lock) << lock.error().message();
    if (!lock) continue;
    EXPECT_EQ(read_file(f.lock_path("h"))->rfind("pid=" + std::to_string(::getpid()) + "\n", 0), 0u);
  }
}

// Eight threads race for one stale file with a 5 ms tick. The directory flock lets only one taker
// unlink it. The others then find a file whose pid is this process, so they never count it as
// stale and wait their turn.
TEST(LockCredentialsTest, RacingTakersHoldTheLockOneAtATime) {
  LockFixture f;
  ASSERT_FALSE(ensure_private_directory(f.dir.path() + "/config"));
  ASSERT_FALSE(create_new_file(f.lock_path("h"), lock_content_of(f, ended_process())));
  std::atomic<int> holders{0};
  std::atomic<int> most{0};
  std::atomic<int> acquired{0};
  std::vector<std::thread> takers;
  for (int i = 0; i < 8; ++i) {
    takers.emplace_back([&] {
      auto lock = lock_credentials(Context::background(), f.env, f.clock, "h", {milliseconds(10000), milliseconds(5)});
      if (!lock) return;
      ++acquired;
      int now = ++holders;
      // Raises `most` to `now` unless another thread has stored a larger value. On failure
      // compare_exchange_weak reloads `seen`, and the loop stops once `seen` is at least `now`.
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(milliseconds(20));
      --holders;
    });
  }
  for (auto& t : takers) t.join();
  EXPECT_EQ(acquired, 8);
  // At most one thread ever held the lock at a time.
  EXPECT_EQ(most, 1);
}

}  // namespace
}  // namespace tarn::credentials
