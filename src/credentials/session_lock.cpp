#include "credentials/session_lock.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "config/config_dir.h"
#include "util/crypto_library.h"
#include "util/files.h"
#include "util/process_start.h"
#include "util/strings.h"
#include "util/try.h"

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

// Where a process runs: the kernel's boot and the process-id namespace. A
// process id names the same process only under both.
struct Place {
  std::string boot_id;
  std::string pid_namespace;
  bool known() const { return !boot_id.empty() && !pid_namespace.empty(); }
};

Place this_place() {
  auto boot = read_file("/proc/sys/kernel/random/boot_id");
  if (!boot) return {};
  struct stat ns {};
  if (::stat("/proc/self/ns/pid", &ns) != 0) return {};
  return Place{std::string(trim(*boot)), std::to_string(ns.st_ino)};
}

// The pid and created lines for the user, then what lets another process
// judge whether the holder still runs: where it runs and when it started.
std::string lock_file_content(const Place& place, std::chrono::system_clock::time_point now) {
  const pid_t pid = ::getpid();
  std::string content = "pid=" + std::to_string(pid) + "\ncreated=" + format_utc_seconds(now) + "\n";
  if (!place.known()) return content;
  content += "boot_id=" + place.boot_id + "\npid_namespace=" + place.pid_namespace + "\n";
  if (auto started = process_start_ticks(pid)) content += "start_time=" + std::to_string(*started) + "\n";
  return content;
}

// What a lock file says about its holder; empty where it says nothing.
// Lock files written before the start time was recorded lack that line,
// and those of older versions or other programs the last three.
struct Holder {
  long pid = 0;
  Place place;
  std::string start_time;
};

// Reads the complete lines of a lock file; the first must name the
// process id. A line still being written counts as absent.
std::optional<Holder> read_holder(std::string_view text) {
  Holder holder;
  bool first = true;
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
    std::string_view line = text.substr(0, end);
    std::size_t eq = line.find('=');
    std::string_view key = line.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    if (first) {
      if (key != "pid" || value.empty() || value.size() > 9) return std::nullopt;
      for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        holder.pid = holder.pid * 10 + (c - '0');
      }
      first = false;
    } else if (key == "boot_id") {
      holder.place.boot_id = value;
    } else if (key == "pid_namespace") {
      holder.place.pid_namespace = value;
    } else if (key == "start_time") {
      holder.start_time = value;
    }
  }
  if (first || holder.pid <= 0) return std::nullopt;
  return holder;
}

// Whether a file last written at `written` predates the boot this machine
// runs in: the wall clock now, less the time since boot.
bool written_before_this_boot(const struct timespec& written) {
  struct timespec wall {};
  struct timespec since_boot {};
  if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &since_boot) != 0) return false;
  auto nanoseconds = [](const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  };
  return nanoseconds(written) < nanoseconds(wall) - nanoseconds(since_boot);
}

// Whether the lock file open as `fd` names a holder that can no longer
// hold it:
//  - one of an earlier boot of this machine: it names another boot and was
//    written before this one began (a file that names another boot but is
//    newer comes from another machine sharing the directory, whose
//    processes can't be looked at from here);
//  - one of this boot and process-id namespace whose process id no longer
//    exists, or now belongs to a process that started at another time.
// A file that doesn't say where its holder ran, as other programs may
// write, never counts as stale; one without a start time is judged by its
// process id alone.
bool holder_ended(int fd, const Place& here) {
  char buffer[512];
  ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  auto holder = read_holder(std::string_view(buffer, static_cast<std::size_t>(n)));
  if (!holder || holder->place.boot_id.empty()) return false;
  if (holder->place.boot_id != here.boot_id) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && written_before_this_boot(st.st_mtim);
  }
  // This process itself: another of its threads holds the lock.
  if (holder->place.pid_namespace != here.pid_namespace || holder->pid == ::getpid()) return false;
  const pid_t pid = static_cast<pid_t>(holder->pid);
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  if (holder->start_time.empty()) return false;
  auto started = process_start_ticks(pid);
  return started && std::to_string(*started) != holder->start_time;
}

// Removes the lock file when its holder has ended. Takers serialise on
// the directory, so two of them never both remove a file: the second finds
// the first one's fresh file, whose holder is alive. Gives whether the
// file was removed (the caller then tries to create it again at once).
bool take_over(const std::string& dir, const std::string& path, const Place& here) {
  if (!here.known()) return false;
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  bool removed = false;
  // Without waiting: another taker is at it, and the next tick sees its result.
  if (::flock(dir_fd, LOCK_EX | LOCK_NB) == 0) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat opened {};
      struct stat named {};
      if (holder_ended(fd, here) && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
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

Result<SessionLock> lock_credentials(const ContextPtr& ctx, const Environment& env, const Clock& clock,
                                     const std::string& host, LockTiming timing) {
  TRY(require_libcrypto());
  TRY_ASSIGN(auto dir, config::config_directory(env));
  TRY(ensure_private_directory(dir));
  std::string path = join_path(dir, lock_file_name(host));
  const Place here = this_place();

  const auto deadline = Context::Clock::now() + timing.limit;
  while (true) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Names the holder, so that a lock left by a crash can be taken over.
      (void)write_all(fd, lock_file_content(here, clock.now()), path);
      ::close(fd);
      return SessionLock([path] { ::unlink(path.c_str()); });
    }
    if (errno != EEXIST) return Error::system("open", path, errno);
    if (take_over(dir, path, here)) continue;
    auto now = Context::Clock::now();
    if (now >= deadline) {
      return Error::plain("another Tarn process holds the session lock at " + path +
                          "; if it has stopped, remove that lock file");
    }
    auto wait = std::min<Context::Clock::duration>(timing.tick, deadline - now);
    TRY(ctx->sleep_for(wait));
  }
}

}  // namespace tarn::credentials
