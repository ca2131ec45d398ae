// Long output made on two threads and written in its order: piece i is made
// into a buffer by whichever thread is free, and written once every piece
// before it has been, so the bytes are those one thread would write. At
// most kPiecesAhead buffers exist at once, however many pieces there are.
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

inline constexpr std::size_t kPiecesAhead = 4;
// The threads that make pieces: the calling one and one more.
inline constexpr std::size_t kPieceWorkers = 2;

// `make(i, worker, out)` appends piece i to `out`, which starts empty; it
// may run on a second thread, so it may only read what the pieces share,
// and what belongs to `worker` (0 or 1, the thread making it: state kept
// per worker is reused from piece to piece, never used by two at once). `write` runs
// on the calling thread, in order, and the first error it returns stops the
// pieces not yet made and is returned. With one processor, or when no
// thread can be started, the calling thread makes every piece.
Error make_and_write_in_order(std::size_t count,
                              const std::function<void(std::size_t, std::size_t, std::string&)>& make,
                              const std::function<Error(std::string_view)>& write);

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
  std::array<std::unique_ptr<T>, kPieceWorkers> made_;
};

// Runs `make(i)` for every i below `count` on two threads, in no set order.
void make_all(std::size_t count, const std::function<void(std::size_t)>& make);

}  // namespace tarn
