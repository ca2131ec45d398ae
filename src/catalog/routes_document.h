// The route catalog document built into the program: routes.json beside
// this file, turned into a C++ source at build time (cmake/embed_file.cmake).
#pragma once

#include <string_view>

namespace tarn::catalog {

std::string_view routes_document();

}  // namespace tarn::catalog
