// The certificate authorities HTTPS trusts. By default that is the system
// store, as libcurl finds it. SSL_CERT_FILE and SSL_CERT_DIR replace it the
// way they do for OpenSSL's own tools and Go programs: the file stands in
// for the system bundle, the colon-separated directories for the system
// certificate directories, and whichever is unset keeps its system default.
// Certificate checks stay on in every case.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/environment.h"
#include "util/error.h"

namespace tarn::client {

struct CertificateSources {
  // Bundles tried in order; the first that can be read is used.
  std::vector<std::string> files;
  // Every file of every directory is read, except links to a neighbour
  // (the hashed names of c_rehash), which would only repeat it.
  std::vector<std::string> directories;
};

// The sources the variables name, or nothing when neither is set.
std::optional<CertificateSources> certificate_sources(const Environment& env);

// The CERTIFICATE blocks of all sources as one PEM text, each block once.
// Finding none is an error: an empty store would reject every server.
Result<std::string> read_certificates(const CertificateSources& sources);

}  // namespace tarn::client
