// Large buffers: backed by huge pages where the kernel offers them, and
// their pages mapped ahead of the thread that will write them.
#pragma once

#include <cstddef>

namespace tarn {

// Asks for 2 MiB pages behind the whole 2 MiB blocks of `data`, before it
// is first written. A page fault costs 20-30 us on the virtual machines
// this runs on, so a 63 MiB answer received into fresh 4 KiB pages spends
// about 0.4 s faulting them in. Only a request: without transparent huge
// pages ("never"), or when none are free, nothing changes.
void prefer_huge_pages(void* data, std::size_t size);

// Maps the pages behind `data` for writing without writing them, so that
// another thread writing there later does not stop to fault them in; the
// bytes already there are kept. Only a request: a kernel without it
// (before Linux 5.14) leaves the faults to the writer.
void map_for_writing(void* data, std::size_t size);

}  // namespace tarn
