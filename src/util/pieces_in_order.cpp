#include "util/pieces_in_order.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tarn {

namespace {

struct Slot {
  std::string text;
  std::size_t piece = 0;
  bool ready = false;
};

class PiecesInOrder {
 public:
  PiecesInOrder(std::size_t count, const std::function<void(std::size_t, std::size_t, std::string&)>& make)
      : count_(count), make_(make) {}

  void help() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < written_ + kPiecesAhead; });
      const std::optional<std::size_t> piece = claim();
      if (!piece) return;
      make_one(*piece, 1, lock);
    }
  }

  Error write_all(const std::function<Error(std::string_view)>& write) {
    Error error;
    std::unique_lock lock(mutex_);
    while (written_ < count_ && !stop_) {
      Slot& slot = slots_[written_ % kPiecesAhead];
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
  // The next piece to make, while its buffer is free (the piece
  // kPiecesAhead before it has been written).
  std::optional<std::size_t> claim() {
    if (stop_ || next_ >= count_ || next_ >= written_ + kPiecesAhead) return std::nullopt;
    return next_++;
  }

  void make_one(std::size_t piece, std::size_t worker, std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[piece % kPiecesAhead];
    lock.unlock();
    slot.text.clear();
    make_(piece, worker, slot.text);
    lock.lock();
    slot.piece = piece;
    slot.ready = true;
    changed_.notify_all();
  }

  const std::size_t count_;
  const std::function<void(std::size_t, std::size_t, std::string&)>& make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Slot, kPiecesAhead> slots_;
  std::size_t next_ = 0;     // the next piece to claim
  std::size_t written_ = 0;  // pieces written
  bool stop_ = false;
};

// A second thread for the calling one's work, when there is a second
// processor and a thread can be started.
std::thread start_helper(std::size_t count, const std::function<void()>& work) {
  if (count < 2 || std::thread::hardware_concurrency() < 2) return {};
  try {
    return std::thread(work);
  } catch (const std::system_error&) {
    return {};  // no second thread: the calling one does it all
  }
}

}  // namespace

void make_all(std::size_t count, const std::function<void(std::size_t)>& make) {
  std::atomic<std::size_t> next{0};
  const std::function<void()> work = [&] {
    for (std::size_t i = next++; i < count; i = next++) make(i);
  };
  std::thread helper = start_helper(count, work);
  work();
  if (helper.joinable()) helper.join();
}

Error make_and_write_in_order(std::size_t count,
                              const std::function<void(std::size_t, std::size_t, std::string&)>& make,
                              const std::function<Error(std::string_view)>& write) {
  PiecesInOrder pieces(count, make);
  std::thread helper = start_helper(count, [&pieces] { pieces.help(); });
  Error error = pieces.write_all(write);
  if (helper.joinable()) helper.join();
  return error;
}

}  // namespace tarn
