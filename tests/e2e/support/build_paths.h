// Where the end-to-end and keyring tests find the programs under test and
// the source tree. The build writes the values into a file of their own
// (build_paths.cpp in the build folder), so that no other file's compile line
// names a folder of one build, and a clone in another folder can reuse what
// the compiler cache holds for them.
#pragma once

namespace tarn::e2e::build {

extern const char* const kTarnBinary;
extern const char* const kMockBinary;
extern const char* const kDiagnosticsBinary;
extern const char* const kSourceDir;

}  // namespace tarn::e2e::build

#define TARN_BINARY ::tarn::e2e::build::kTarnBinary
#define TARN_MOCK_BINARY ::tarn::e2e::build::kMockBinary
#define TARN_DIAGNOSTICS_BINARY ::tarn::e2e::build::kDiagnosticsBinary
#define TARN_SOURCE_DIR ::tarn::e2e::build::kSourceDir
