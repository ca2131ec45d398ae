#include "client/multipart_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/media_types.h"
#include "json/plain_text.h"
#include "util/random.h"

namespace tarn::client {

namespace {

bool is_token_char(unsigned char c) {
  if (c <= ' ' || c >= 0x7f) return false;
  return std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

bool needs_extended_form(std::string_view s) {
  for (unsigned char c : s) {
    if ((c < ' ' || c > '~') && c != '\t') return true;
  }
  return false;
}

void append_parameter(std::string& out, std::string_view attribute, std::string_view value) {
  out += "; ";
  if (needs_extended_form(value)) {
    static const char hex[] = "0123456789ABCDEF";
    out += attribute;
    out += "*=utf-8''";
    for (unsigned char c : value) {
      if (is_token_char(c) && c != '*' && c != '\'' && c != '%') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return;
  }
  out += attribute;
  out += '=';
  bool bare = !value.empty() && std::all_of(value.begin(), value.end(),
                                            [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
  if (bare) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

std::string base_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string form_data_disposition(const std::string& name, const std::string* file_name) {
  std::string out = "form-data";
  if (file_name != nullptr) append_parameter(out, "filename", *file_name);
  append_parameter(out, "name", name);
  return out;
}

Result<std::shared_ptr<MultipartUpload>> MultipartUpload::open(const std::string& file_path,
                                                               const std::string& field_name,
                                                               const json::Object& fields, std::string boundary) {
  int fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::system("open", file_path, errno);
  // A directory opens but cannot be read; say so before anything is sent.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Error::system("read", file_path, EISDIR);
  }
  std::shared_ptr<MultipartUpload> upload(new MultipartUpload());
  upload->path_ = file_path;
  upload->fd_ = fd;
  upload->file_size_ = static_cast<std::size_t>(st.st_size);
  upload->boundary_ = boundary.empty() ? "tarn" + random_digits(40) : std::move(boundary);

  const std::string& b = upload->boundary_;
  std::string& head = upload->head_;
  auto start_part = [&] { head += head.empty() ? "--" + b + "\r\n" : "\r\n--" + b + "\r\n"; };
  for (const json::Member& member : fields) {
    start_part();
    head += "Content-Disposition: " + form_data_disposition(std::string(member.key()), nullptr) + "\r\n\r\n";
    head += json::plain_text(member.value);
  }
  start_part();
  std::string file_name = base_name(file_path);
  std::string type = media_type_for(file_name);
  head += "Content-Disposition: " + form_data_disposition(field_name, &file_name) + "\r\n";
  head += "Content-Type: " + (type.empty() ? std::string("application/octet-stream") : type) + "\r\n\r\n";
  upload->tail_ = "\r\n--" + b + "--\r\n";
  return upload;
}

MultipartUpload::~MultipartUpload() {
  if (fd_ >= 0) ::close(fd_);
}

std::string MultipartUpload::content_type() const { return "multipart/form-data; boundary=" + boundary_; }

Result<std::size_t> MultipartUpload::read(char* buffer, std::size_t size) {
  if (size == 0) return std::size_t{0};
  if (head_sent_ < head_.size()) {
    std::size_t n = std::min(size, head_.size() - head_sent_);
    std::memcpy(buffer, head_.data() + head_sent_, n);
    head_sent_ += n;
    return n;
  }
  while (!file_done_) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::system("read", path_, errno);
    }
    if (n == 0) {
      file_done_ = true;
      ::close(fd_);
      fd_ = -1;
      break;
    }
    return static_cast<std::size_t>(n);
  }
  std::size_t n = std::min(size, tail_.size() - tail_sent_);
  std::memcpy(buffer, tail_.data() + tail_sent_, n);
  tail_sent_ += n;
  return n;
}

}  // namespace tarn::client
