// Libraries opened on first use rather than linked, so that a process pays
// for loading them only when it needs them.
#pragma once

namespace tarn {

// Opens `soname` once per call site's static; a missing library ends the
// process with a message, since nothing can be done without it.
void* open_library_or_exit(const char* soname);

// The address of `name` in `library`, or the end of the process.
void* library_symbol_or_exit(void* library, const char* soname, const char* name);

}  // namespace tarn

// At the top of a file of forwarding definitions: the library `soname`,
// opened when the first of them is called, and TARN_FORWARD for them.
#define TARN_ON_DEMAND_LIBRARY(soname)                            \
  namespace {                                                     \
  constexpr const char* kSoname = soname;                         \
  [[maybe_unused]] void* on_demand_library() {                    \
    static void* handle = ::tarn::open_library_or_exit(kSoname);  \
    return handle;                                                \
  }                                                               \
  }                                                               \
  static_assert(true, "")

// Inside a forwarding definition of a library function `name`: declares
// `real`, the library's own definition, in a file that opened its library
// with TARN_ON_DEMAND_LIBRARY.
#define TARN_FORWARD(name)                                          \
  static const auto real = reinterpret_cast<decltype(&::name)>(    \
      ::tarn::library_symbol_or_exit(on_demand_library(), kSoname, #name))
