/*
 * Opens the file with O_EXCL, so creating it fails when anything already exists at the path, then
 * writes through write_all and closes the descriptor at most once, by close() or by the
 * destructor.
 */
#include "util/new_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/files.h"

namespace tarn {

Result<std::unique_ptr<NewFileWriter>> NewFileWriter::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Error::system("open", path, errno);
  return std::unique_ptr<NewFileWriter>(new NewFileWriter(path, fd));
}

NewFileWriter::~NewFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Error NewFileWriter::write(std::string_view bytes) { return write_all(fd_, bytes, path_); }

Error NewFileWriter::close() {
  if (fd_ < 0) return {};
  int closed = ::close(fd_);
  // The descriptor is marked closed even when close fails, so the destructor never closes it a
  // second time.
  fd_ = -1;
  if (closed != 0) return Error::system("close", path_, errno);
  return {};
}

}  // namespace tarn
