#include "util/shared_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace tarn {

void* open_library_or_exit(const char* soname) {
  void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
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
