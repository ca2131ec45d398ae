#include "credentials/session_bus_presence.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <string>

namespace tarn::credentials {

int absent_session_bus(const char* bus_address, const char* runtime_dir) {
  if (bus_address != nullptr) return 0;  // any address, even an empty one, is the library's to read
  if (runtime_dir == nullptr) return -ENOMEDIUM;
  const std::string socket = std::string(runtime_dir) + "/bus";
  // A path too long for a socket address fails differently in the library.
  if (socket.size() >= sizeof(sockaddr_un::sun_path)) return 0;
  struct stat st {};
  if (::lstat(socket.c_str(), &st) != 0 && errno == ENOENT) return -ENOENT;
  return 0;
}

std::string session_bus_address(const char* bus_address, const char* runtime_dir) {
  if (bus_address != nullptr) return bus_address;
  // Bytes outside [A-Za-z0-9_/.-] are written as %xx, as the library does.
  static const char hex[] = "0123456789abcdef";
  std::string address = "unix:path=";
  for (const char* p = runtime_dir; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' ||
        c == '/' || c == '.') {
      address += static_cast<char>(c);
    } else {
      address += '%';
      address += hex[c >> 4];
      address += hex[c & 15];
    }
  }
  return address + "/bus";
}

}  // namespace tarn::credentials
