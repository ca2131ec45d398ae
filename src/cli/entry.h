#pragma once

namespace tarn::cli {

// The program: runs one command line and returns the exit status.
int entry(int argc, char** argv);

}  // namespace tarn::cli
