#include "client/stream_output.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>

#include "util/crypto_library.h"
#include "util/files.h"
#include "util/try.h"

namespace tarn::client {

Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path) {
  TRY(require_libcrypto());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Error::system("open", path, errno);
  EVP_MD_CTX* digest = EVP_MD_CTX_new();
  if (digest == nullptr || EVP_DigestInit_ex(digest, EVP_sha256(), nullptr) != 1) {
    if (digest != nullptr) EVP_MD_CTX_free(digest);
    ::close(fd);
    ::unlink(path.c_str());
    return Error::plain("cannot start a SHA-256 digest");
  }
  return std::unique_ptr<OutputFile>(new OutputFile(path, fd, digest));
}

OutputFile::~OutputFile() {
  if (!kept_) discard();
  if (digest_ != nullptr) EVP_MD_CTX_free(digest_);
}

Error OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return Error::plain("write " + path_ + ": file already closed");
  TRY(write_all(fd_, bytes, path_));
  EVP_DigestUpdate(digest_, bytes.data(), bytes.size());
  return {};
}

Result<std::string> OutputFile::finish() {
  if (fd_ < 0) return Error::plain("close " + path_ + ": file already closed");
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    Error e = Error::system("close", path_, errno);
    discard();
    return e;
  }
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(digest_, sum, &size);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[sum[i] >> 4];
    out += hex[sum[i] & 15];
  }
  kept_ = true;
  return out;
}

void OutputFile::discard() {
  if (kept_) return;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

Result<std::string> stream_output(const std::string& path,
                                  const std::function<Result<std::size_t>(char*, std::size_t)>& source) {
  TRY_ASSIGN(auto file, OutputFile::create(path));
  char buffer[65536];
  while (true) {
    auto n = source(buffer, sizeof buffer);
    if (!n) return n.error();  // the file goes with `file`
    if (*n == 0) break;
    TRY(file->write(std::string_view(buffer, *n)));
  }
  return file->finish();
}

}  // namespace tarn::client
