// Absolute, lexically cleaned file paths, as receipts name the files they
// describe.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

// The shortest path equivalent to `path` by lexical rules alone: repeated
// slashes become one, "." elements go, each ".." removes the element before
// it (and is dropped at the root), no trailing slash; "" becomes ".".
std::string clean_path(std::string_view path);

// `path` made absolute against the working directory, then cleaned.
Result<std::string> absolute_path(const std::string& path);

}  // namespace tarn
