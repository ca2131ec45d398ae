#include "util/absolute_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tarn {

std::string clean_path(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;
  std::size_t leading_parents = 0;  // ".." that a relative path cannot resolve
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view element = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!kept.empty()) {
        kept.pop_back();
      } else if (!rooted) {
        ++leading_parents;
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < leading_parents; ++i) out += i == 0 ? ".." : "/..";
  for (std::string_view element : kept) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += element;
  }
  return out.empty() ? "." : out;
}

Result<std::string> absolute_path(const std::string& path) {
  if (!path.empty() && path.front() == '/') return clean_path(path);
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return Error::plain("cannot make " + path + " absolute: " + std::strerror(errno));
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::strlen(cwd.c_str()));
  return clean_path(cwd + "/" + path);
}

}  // namespace tarn
