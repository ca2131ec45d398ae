// libcurl, opened on first use (curl_library.cpp).
#pragma once

#include "util/error.h"

namespace tarn::client {

// Nothing once libcurl is loaded, else why it cannot be, naming the library
// and its package. The HTTP client asks for it before its first exchange.
Error require_libcurl();

}  // namespace tarn::client
