#include "build_settings.h"
#include "program/entry.h"

int main(int argc, char** argv) { return tarn::program::entry(argc, argv, TARN_DEFAULT_HOST); }
