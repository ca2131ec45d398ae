// Long output made on several threads and written in its order: piece i is
// made into a buffer by whichever thread is free, and written once every
// piece before it has been, so the bytes are those one thread would write.
// At most kPiecesAheadPerWorker buffers per worker exist at once, however
// many pieces there are.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "util/error.h"

namespace tarn {

// The threads that make pieces, at most: the calling one and three more.
// Each holds an encoder's room and its buffers ahead, which a large answer
// pays for in peak memory; four keep that within a few MiB.
inline constexpr std::size_t kMaxPieceWorkers = 4;
inline constexpr std::size_t kPiecesAheadPerWorker = 2;

// One worker for each processor this process may run on, at most
// kMaxPieceWorkers.
std::size_t piece_workers();

// `make(i, worker, out)` appends piece i to `out`, which starts empty; it
// may run on another thread, so it may only read what the pieces share,
// and what belongs to `worker` (below `workers`, the thread making it:
// state kept per worker is reused from piece to piece, never used by two
// at once). `write` runs on the calling thread, in order, and the first
// error it returns stops the pieces not yet made and is returned. With one
// worker, or when no thread can be started, the calling thread makes every
// piece.
Error make_and_write_in_order(std::size_t count,
                              const std::function<void(std::size_t, std::size_t, std::string&)>& make,
                              const std::function<Error(std::string_view)>& write,
                              std::size_t workers = piece_workers());

// State kept for each worker from piece to piece (an encoder with the room
// it has made), made on its worker's first piece.
template <typename T>
class PerWorker {
 public:
  template <typename... Args>
  T& get(std::size_t worker, Args&&... args) {
    std::unique_ptr<T>& made = made_[worker];
    if (!made) made = std::make_unique<T>(std::forward<Args>(args)...);
    return *made;
  }

 private:
  std::array<std::unique_ptr<T>, kMaxPieceWorkers> made_;
};

// Runs `make(i)` for every i below `count` on `workers` threads, in no set
// order.
void make_all(std::size_t count, const std::function<void(std::size_t)>& make,
              std::size_t workers = piece_workers());

}  // namespace tarn
