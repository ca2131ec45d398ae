#include "client/trust_anchors.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

#include "util/files.h"
#include "util/strings.h"

namespace tarn::client {

namespace {

// Where Linux distributions keep the system bundle and directories.
constexpr std::string_view kSystemBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7
    "/etc/ssl/cert.pem",                                  // Alpine
};
constexpr std::string_view kSystemDirectories[] = {"/etc/ssl/certs", "/etc/pki/tls/certs"};

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

// Appends each certificate block of `pem` not seen before; other blocks
// (keys, parameters) and text between blocks are left out.
void collect_blocks(std::string_view pem, std::set<std::string, std::less<>>& seen, std::string& out) {
  std::size_t at = 0;
  while ((at = pem.find(kBegin, at)) != std::string_view::npos) {
    std::size_t end = pem.find(kEnd, at + kBegin.size());
    if (end == std::string_view::npos) return;
    end += kEnd.size();
    std::string_view block = pem.substr(at, end - at);
    if (seen.insert(std::string(block)).second) {
      out.append(block);
      out.push_back('\n');
    }
    at = end;
  }
}

// A symbolic link whose target is a plain name points into its own directory.
bool links_to_neighbour(const std::string& path) {
  char target[4096];
  ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0) return false;
  return std::string_view(target, static_cast<std::size_t>(n)).find('/') == std::string_view::npos;
}

std::vector<std::string> directory_files(const std::string& dir) {
  std::vector<std::string> paths;
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (d == nullptr) return paths;
  while (dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = join_path(dir, name);
    if (links_to_neighbour(path)) continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    paths.push_back(std::move(path));
  }
  ::closedir(d);
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

std::optional<CertificateSources> certificate_sources(const Environment& env) {
  std::string file = env.value("SSL_CERT_FILE");
  std::string dirs = env.value("SSL_CERT_DIR");
  if (file.empty() && dirs.empty()) return std::nullopt;
  CertificateSources sources;
  sources.files = file.empty() ? std::vector<std::string>(std::begin(kSystemBundles), std::end(kSystemBundles))
                               : std::vector<std::string>{file};
  sources.directories = dirs.empty()
                            ? std::vector<std::string>(std::begin(kSystemDirectories), std::end(kSystemDirectories))
                            : split(dirs, ":");
  return sources;
}

Result<std::string> read_certificates(const CertificateSources& sources) {
  std::set<std::string, std::less<>> seen;
  std::string pem;
  for (const std::string& file : sources.files) {
    auto text = read_file(file);
    if (!text) continue;
    collect_blocks(*text, seen, pem);
    break;
  }
  for (const std::string& dir : sources.directories) {
    for (const std::string& path : directory_files(dir)) {
      if (auto text = read_file(path)) collect_blocks(*text, seen, pem);
    }
  }
  if (pem.empty()) {
    return Error::plain("no certificate authority found in SSL_CERT_FILE or SSL_CERT_DIR");
  }
  return pem;
}

}  // namespace tarn::client
