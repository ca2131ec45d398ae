#include "util/shared_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarn {

Result<void*> OnDemandLibrary::open() {
  if (void* handle = handle_.load(std::memory_order_acquire)) return handle;
  std::lock_guard<std::mutex> lock(opening_);
  if (void* handle = handle_.load(std::memory_order_relaxed)) return handle;
  // Lazy binding, as for linked libraries: binding every function of a
  // library and its dependencies up front (libcurl brings thirty) cost more
  // than the whole request.
  void* handle = dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Error::plain("cannot load " + std::string(soname_) + " (Debian package " + package_ +
                        "): " + (why != nullptr ? why : "no reason given"));
  }
  handle_.store(handle, std::memory_order_release);
  return handle;
}

void* OnDemandLibrary::handle_or_abort() {
  auto opened = open();
  if (!opened) {
    std::fprintf(stderr, "tarn: %s\n", opened.error().message().c_str());
    std::abort();
  }
  return *opened;
}

void* library_symbol_or_abort(void* library, const char* soname, const char* name) {
  void* p = dlsym(library, name);
  if (p == nullptr) {
    std::fprintf(stderr, "tarn: %s lacks %s\n", soname, name);
    std::abort();
  }
  return p;
}

}  // namespace tarn
