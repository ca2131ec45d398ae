/*
 * File reading and writing on raw POSIX descriptors, with failures reported as Error values in the
 * "op path: reason" form. Every read goes through read_and_close, which closes the descriptor on
 * each return. read_file is read_file_if_present with a missing file turned into a NotExist error.
 * Both writers open with O_EXCL and mode 0600 and write through write_all. replace_file_atomically
 * renames a randomly named temporary file over the target and unlinks it on failure, while
 * create_new_file fails on any existing path.
 */
#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "util/random.h"
#include "util/try.h"

namespace tarn {

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // For example, "a" and "b" give "a/b", "a/" and "b" also give "a/b", and an empty dir gives just
  // "b".
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

namespace {

// Reads from `fd` until its end or `limit` bytes, then closes it.
Result<std::string> read_and_close(int fd, const std::string& path, std::size_t limit) {
  // Read straight into the result: a regular file's size is known, and
  // anything else grows the text as it comes. (A buffer on the stack would
  // cost a fresh stack page on every start, for the absent config file.)
  std::string out;
  struct stat st {};
  std::size_t room = 4096;
  // The extra byte leaves room after a complete read, so the next read returns 0 without another
  // resize.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) room = static_cast<std::size_t>(st.st_size) + 1;
  room = std::min(room, limit);
  std::size_t used = 0;
  while (used < limit) {
    // When the buffer is full it grows to at least room, then by doubling, capped at limit. For a
    // pipe with a limit of 10000, the sizes are 4096, 8192 and then 10000.
    if (out.size() - used == 0) out.resize(std::min(std::max(room, out.size() * 2), limit));
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it.
      int saved = errno;
      ::close(fd);
      return Error::system("read", path, saved);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  // Trims the unused room, and any data past limit is left unread.
  out.resize(used);
  ::close(fd);
  return out;
}

}  // namespace

Result<std::string> read_file(const std::string& path) {
  TRY_ASSIGN(auto bytes, read_file_if_present(path));
  // The error is built here with ENOENT so that its kind is NotExist.
  if (!bytes) return Error::system("open", path, ENOENT);
  return std::move(*bytes);
}

Result<std::string> read_file_up_to(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::system("open", path, errno);
  return read_and_close(fd, path, limit);
}

Result<std::optional<std::string>> read_file_if_present(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as absent; any other open failure, such as a permission error, is
    // still returned.
    if (errno == ENOENT) return std::optional<std::string>();
    return Error::system("open", path, errno);
  }
  TRY_ASSIGN(auto text, read_and_close(fd, path, std::numeric_limits<std::size_t>::max()));
  return std::optional<std::string>(std::move(text));
}

Error write_all(int fd, std::string_view bytes, std::string_view path) {
  while (!bytes.empty()) {
    // A short write advances past the bytes written and loops, and EINTR retries the write.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::system("write", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Error ensure_private_directory(const std::string& dir) {
  // Create each missing component, parents first.
  for (std::size_t at = 1; at <= dir.size(); ++at) {
    // Stops at each '/' and at the end. Starting at 1 skips a leading '/', so "/a/b" tries "/a"
    // and then "/a/b".
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    // EEXIST is accepted, so components that already exist pass.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Error::system("mkdir", part, errno);
  }
  // Needed because mkdir's mode is reduced by the umask and an existing directory keeps its mode;
  // parents are not changed.
  if (::chmod(dir.c_str(), 0700) != 0) return Error::system("chmod", dir, errno);
  return {};
}

Error replace_file_atomically(const std::string& dir, const std::string& name, std::string_view temp_prefix,
                              std::string_view temp_suffix, std::string_view bytes) {
  std::string temp;
  int fd = -1;
  // Only a name collision (EEXIST) tries a new random name, at most 100 times.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = join_path(dir, std::string(temp_prefix) + random_digits(10) + std::string(temp_suffix));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return Error::system("open", temp, errno);
  }
  if (fd < 0) return Error::system("open", temp, EEXIST);
  // Closes the descriptor only while it is still open (fd is set to -1 after the close) and always
  // unlinks the temporary file.
  auto fail = [&](Error e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return e;
  };
  // Sets 0600 again because the umask may have narrowed the mode given to open.
  if (::fchmod(fd, 0600) != 0) return fail(Error::system("chmod", temp, errno));
  if (auto err = write_all(fd, bytes, temp)) return fail(err);
  int closed = ::close(fd);
  fd = -1;
  // A failing close counts as a failure, so the file is not renamed into place after it.
  if (closed != 0) return fail(Error::system("close", temp, errno));
  std::string target = join_path(dir, name);
  // The rename stays within dir, and the error names both paths.
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(Error::system("rename", temp + " " + target, errno));
  return {};
}

Error create_new_file(const std::string& path, std::string_view bytes) {
  // With O_CREAT and O_EXCL, any existing entry, even a symbolic link, fails with EEXIST, which
  // gives kind Exist.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Error::system("open", path, errno);
  Error write_error = write_all(fd, bytes, path);
  // The file is closed even after a write error, and the write error is reported before any close
  // error.
  int closed = ::close(fd);
  if (write_error) return write_error;
  if (closed != 0) return Error::system("close", path, errno);
  return {};
}

}  // namespace tarn
