#include "build_settings.h"
#include "cli/entry.h"

int main(int argc, char** argv) { return tarn::cli::entry(argc, argv, TARN_DEFAULT_HOST); }
