// Writing a generator's output file, alike in every generator.
#pragma once

#include <cstdio>
#include <string_view>

namespace tarn::tools {

// Writes `text` to `path` whole; main's exit status: 0, or 1 with a message
// naming `program` and the file when it cannot be written.
inline int write_generated_file(const char* program, const char* path, std::string_view text) {
  std::FILE* file = std::fopen(path, "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written) return 0;
  std::fprintf(stderr, "%s: cannot write %s\n", program, path);
  return 1;
}

}  // namespace tarn::tools
