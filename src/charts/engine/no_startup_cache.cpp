// The cache of the cache writer itself, which compiles everything from source.
#include "charts/engine/startup_cache.h"

namespace tarn::charts::engine {

std::string_view embedded_startup_cache() { return {}; }

}  // namespace tarn::charts::engine
