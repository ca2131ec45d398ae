// libcrypto, opened on first use (crypto_library.cpp).
#pragma once

#include "util/error.h"

namespace tarn {

// Nothing once libcrypto is loaded, else why it cannot be, naming the
// library and its package. Code that digests (sha256.h, a download's
// digest, a session lock's name) asks for it first.
Error require_libcrypto();

}  // namespace tarn
