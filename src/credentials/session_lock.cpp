#include "credentials/session_lock.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "config/config_dir.h"
#include "util/files.h"
#include "util/strings.h"

namespace tarn::credentials {

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
  if (this != &other) {
    release();
    release_ = std::move(other.release_);
    other.release_ = nullptr;
  }
  return *this;
}

void SessionLock::release() {
  if (!release_) return;
  auto release = std::move(release_);
  release_ = nullptr;
  release();
}

std::string lock_file_name(const std::string& host) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(host.data(), host.size(), digest, &size, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string name = "session-";
  for (int i = 0; i < 8; ++i) {
    name += hex[digest[i] >> 4];
    name += hex[digest[i] & 15];
  }
  return name + ".lock";
}

namespace {

// Where this process runs: the kernel's boot and the process-id namespace.
// A process id names the same process only under both; empty when unknown.
std::string holder_place() {
  auto boot = read_file("/proc/sys/kernel/random/boot_id");
  if (!boot) return {};
  std::string boot_id(trim(*boot));
  struct stat ns {};
  if (boot_id.empty() || ::stat("/proc/self/ns/pid", &ns) != 0) return {};
  return "boot_id=" + boot_id + "\npid_namespace=" + std::to_string(ns.st_ino) + "\n";
}

std::string lock_file_content(const std::string& place) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char created[32];
  std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return "pid=" + std::to_string(::getpid()) + "\ncreated=" + created + "\n" + place;
}

// Whether the lock file open as `fd` names a holder that has ended: one
// that ran in `place` (this boot and process-id namespace) under a process
// id that no longer exists. A file without those lines, as other programs
// may write, never counts as stale.
bool holder_ended(int fd, const std::string& place) {
  char buffer[512];
  ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  std::string_view text(buffer, static_cast<std::size_t>(n));
  if (!starts_with(text, "pid=")) return false;
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  std::string_view digits = text.substr(4, end - 4);
  if (digits.empty() || digits.size() > 9) return false;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  std::size_t created_end = text.find('\n', end + 1);
  if (created_end == std::string_view::npos || text.substr(created_end + 1) != place) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the lock file when its holder has ended. Takers serialise on
// the directory, so two of them never both remove a file: the second finds
// the first one's fresh file, whose holder is alive. Gives whether the
// file was removed (the caller then tries to create it again at once).
bool take_over(const std::string& dir, const std::string& path, const std::string& place) {
  if (place.empty()) return false;
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  bool removed = false;
  // Without waiting: another taker is at it, and the next tick sees its result.
  if (::flock(dir_fd, LOCK_EX | LOCK_NB) == 0) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat opened {};
      struct stat named {};
      if (holder_ended(fd, place) && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
          opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        removed = ::unlink(path.c_str()) == 0;
      }
      ::close(fd);
    }
    ::flock(dir_fd, LOCK_UN);
  }
  ::close(dir_fd);
  return removed;
}

}  // namespace

Result<SessionLock> lock_credentials(const ContextPtr& ctx, const Environment& env, const std::string& host,
                                     LockTiming timing) {
  auto dir = config::config_directory(env);
  if (!dir) return dir.error();
  if (auto err = ensure_private_directory(*dir)) return err;
  std::string path = join_path(*dir, lock_file_name(host));
  const std::string place = holder_place();

  const auto deadline = Context::Clock::now() + timing.limit;
  while (true) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Names the holder, so that a lock left by a crash can be taken over.
      (void)write_all(fd, lock_file_content(place), path);
      ::close(fd);
      return SessionLock([path] { ::unlink(path.c_str()); });
    }
    if (errno != EEXIST) return Error::system("open", path, errno);
    if (take_over(*dir, path, place)) continue;
    auto now = Context::Clock::now();
    if (now >= deadline) {
      return Error::plain("another Tarn process holds the session lock at " + path +
                          "; if it has stopped, remove that lock file");
    }
    auto wait = std::min<Context::Clock::duration>(timing.tick, deadline - now);
    if (auto err = ctx->sleep_for(wait)) return err;
  }
}

}  // namespace tarn::credentials
