#pragma once

#include <string>

namespace tarn::program {

// The program: runs one command line against `default_host` as the built-in
// service host and returns the exit status.
int entry(int argc, char** argv, const std::string& default_host);

}  // namespace tarn::program
