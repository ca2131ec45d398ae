#include "util/shared_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace tarn {

void* open_library_or_exit(const char* soname) {
  // Lazy binding, as for linked libraries: binding every function of a
  // library and its dependencies up front (libcurl brings thirty) cost more
  // than the whole request.
  void* h = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (h == nullptr) {
    std::fprintf(stderr, "tarn: cannot load %s: %s\n", soname, dlerror());
    std::exit(1);
  }
  return h;
}

void* library_symbol_or_exit(void* library, const char* soname, const char* name) {
  void* p = dlsym(library, name);
  if (p == nullptr) {
    std::fprintf(stderr, "tarn: %s lacks %s\n", soname, name);
    std::exit(1);
  }
  return p;
}

}  // namespace tarn
