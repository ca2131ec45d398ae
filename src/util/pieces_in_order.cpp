#include "util/pieces_in_order.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tarn {

namespace {

struct Slot {
  std::string text;
  std::size_t piece = 0;
  bool ready = false;
};

class PiecesInOrder {
 public:
  PiecesInOrder(std::size_t count, std::size_t workers,
                const std::function<void(std::size_t, std::size_t, std::string&)>& make)
      : count_(count), slots_(workers * kPiecesAheadPerWorker), make_(make) {}

  // The work of a thread other than the calling one.
  void help(std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < written_ + slots_.size(); });
      const std::optional<std::size_t> piece = claim();
      if (!piece) return;
      make_one(*piece, worker, lock);
    }
  }

  Error write_all(const std::function<Error(std::string_view)>& write) {
    Error error;
    std::unique_lock lock(mutex_);
    while (written_ < count_ && !stop_) {
      Slot& slot = slots_[written_ % slots_.size()];
      if (slot.ready && slot.piece == written_) {
        lock.unlock();
        error = write(slot.text);
        lock.lock();
        slot.ready = false;
        ++written_;
        if (error) stop_ = true;
        changed_.notify_all();
        continue;
      }
      // While the next piece is being made elsewhere, make a later one.
      if (const std::optional<std::size_t> piece = claim()) {
        make_one(*piece, 0, lock);
        continue;
      }
      changed_.wait(lock);
    }
    stop_ = true;
    changed_.notify_all();
    return error;
  }

 private:
  // The next piece to make, while its buffer is free (the piece that used
  // it, one round of buffers before, has been written).
  std::optional<std::size_t> claim() {
    if (stop_ || next_ >= count_ || next_ >= written_ + slots_.size()) return std::nullopt;
    return next_++;
  }

  void make_one(std::size_t piece, std::size_t worker, std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[piece % slots_.size()];
    lock.unlock();
    slot.text.clear();
    make_(piece, worker, slot.text);
    lock.lock();
    slot.piece = piece;
    slot.ready = true;
    changed_.notify_all();
  }

  const std::size_t count_;
  std::vector<Slot> slots_;
  const std::function<void(std::size_t, std::size_t, std::string&)>& make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;     // the next piece to claim
  std::size_t written_ = 0;  // pieces written
  bool stop_ = false;
};

// A worker count asked for, as one that can be used: at least the calling
// thread, at most kMaxPieceWorkers (what PerWorker holds).
std::size_t usable_workers(std::size_t workers) { return std::clamp<std::size_t>(workers, 1, kMaxPieceWorkers); }

// Threads 1 to workers - 1 (no more than there are items for), each doing
// `work(its worker number)` beside the calling thread, worker 0; as many as
// could be started. `workers` is usable (usable_workers).
class Helpers {
 public:
  Helpers(std::size_t workers, std::size_t count, const std::function<void(std::size_t)>& work) {
    for (std::size_t worker = 1; worker < std::min(workers, count); ++worker) {
      try {
        threads_.emplace_back(work, worker);
      } catch (const std::system_error&) {
        break;  // the threads started do the rest
      }
    }
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  ~Helpers() {
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

std::size_t piece_workers() {
  // The processors this process may run on (a CPU set or taskset counts),
  // not all the machine has.
  cpu_set_t allowed;
  std::size_t processors = 0;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = static_cast<std::size_t>(CPU_COUNT(&allowed));
  if (processors == 0) processors = std::thread::hardware_concurrency();
  return usable_workers(processors);
}

void make_all(std::size_t count, const std::function<void(std::size_t)>& make, std::size_t workers) {
  std::atomic<std::size_t> next{0};
  const std::function<void(std::size_t)> work = [&](std::size_t) {
    for (std::size_t i = next++; i < count; i = next++) make(i);
  };
  Helpers helpers(usable_workers(workers), count, work);
  work(0);
}

Error make_and_write_in_order(std::size_t count,
                              const std::function<void(std::size_t, std::size_t, std::string&)>& make,
                              const std::function<Error(std::string_view)>& write, std::size_t workers) {
  workers = usable_workers(workers);
  PiecesInOrder pieces(count, workers, make);
  // Joined when the writing is done, before the pieces go.
  Helpers helpers(workers, count, [&pieces](std::size_t worker) { pieces.help(worker); });
  return pieces.write_all(write);
}

}  // namespace tarn
