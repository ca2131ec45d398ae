#include "cli/entry.h"

namespace tarn::cli {

int entry(int, char**) { return 0; }

}  // namespace tarn::cli
