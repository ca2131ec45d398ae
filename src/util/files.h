// File operations with the guarantees the program promises: owned files are
// replaced atomically, user output files are always created new.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace tarn {

// Reads a whole file. A missing file is an error of kind NotExist.
Result<std::string> read_file(const std::string& path);

// Reads a file up to its end or `limit` bytes, whichever comes first; for
// paths that may name a device or a pipe as well as a file.
Result<std::string> read_file_up_to(const std::string& path, std::size_t limit);

// Reads a whole file, or nothing when there is no file at `path`: for files
// that are optional, without composing an error nobody reads.
Result<std::optional<std::string>> read_file_if_present(const std::string& path);

// Creates `dir` and its parents with mode 0700 where missing, then sets the
// mode of `dir` itself to 0700.
Error ensure_private_directory(const std::string& dir);

// Replaces `dir`/`name` with `bytes`: writes a new temporary file
// `<temp_prefix><random><temp_suffix>` (mode 0600) in the same directory and
// renames it over the target. On any failure the temporary file is removed
// and the target is left as it was.
Error replace_file_atomically(const std::string& dir, const std::string& name, std::string_view temp_prefix,
                              std::string_view temp_suffix, std::string_view bytes);

// Creates `path` for writing, failing when anything exists there, mode 0600,
// and writes `bytes`. A partly written file stays where it is.
Error create_new_file(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to a file descriptor.
Error write_all(int fd, std::string_view bytes, std::string_view path = {});

std::string join_path(std::string_view dir, std::string_view name);

}  // namespace tarn
