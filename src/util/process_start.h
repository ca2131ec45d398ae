// When a process started, as the kernel records it: what tells the process
// that holds a process id apart from a later one that was given the same id.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace tarn {

// Field 22 of /proc/`pid`/stat: the start in clock ticks after boot. Empty
// when the process doesn't exist or its entry can't be read.
std::optional<unsigned long long> process_start_ticks(pid_t pid);

// The same field out of the text of a stat entry.
std::optional<unsigned long long> start_ticks_of_stat(std::string_view stat);

}  // namespace tarn
