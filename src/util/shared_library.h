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

// Inside a forwarding definition of a library function `name`: declares
// `real`, the library's own definition.
#define TARN_FORWARD_TO(library_fn, soname, name) \
  static const auto real = reinterpret_cast<decltype(&::name)>(::tarn::library_symbol_or_exit(library_fn(), soname, #name))
