#include "credentials/session_lock.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "config/config_dir.h"
#include "util/files.h"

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

std::string lock_file_content() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char created[32];
  std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return "pid=" + std::to_string(::getpid()) + "\ncreated=" + created + "\n";
}

}  // namespace

Result<SessionLock> lock_credentials(const ContextPtr& ctx, const Environment& env, const std::string& host,
                                     LockTiming timing) {
  auto dir = config::config_directory(env);
  if (!dir) return dir.error();
  if (auto err = ensure_private_directory(*dir)) return err;
  std::string path = join_path(*dir, lock_file_name(host));

  const auto deadline = Context::Clock::now() + timing.limit;
  while (true) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The content only helps a user judge a lock left behind.
      (void)write_all(fd, lock_file_content(), path);
      ::close(fd);
      return SessionLock([path] { ::unlink(path.c_str()); });
    }
    if (errno != EEXIST) return Error::system("open", path, errno);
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
