/*
 * Checks that make_and_write_in_order writes every piece once and in its order for one, two and
 * the most workers, that make_all runs each item exactly once, and that a failed write stops the
 * output early.
 */
#include "util/pieces_in_order.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>

namespace tarn {
namespace {

// Pieces vary in length, with 0 to 12 filler bytes before the number, so a reused buffer that was
// not emptied would show up in the written text.
std::string piece_text(std::size_t i) { return std::string(i % 13, 'x') + std::to_string(i) + ";"; }

TEST(PiecesInOrder, WritesEveryPieceInItsOrder) {
  for (std::size_t workers : {std::size_t{1}, std::size_t{2}, kMaxPieceWorkers}) {
    // What belongs to a worker is never used by two pieces at once.
    std::array<std::atomic<bool>, kMaxPieceWorkers> busy{};
    auto make = [&](std::size_t i, std::size_t worker, std::string& out) {
      ASSERT_LT(worker, workers);
      // exchange returns true only when another piece on the same worker is still inside make,
      // which would break the rule that per-worker state is never shared.
      EXPECT_FALSE(busy[worker].exchange(true));
      out += piece_text(i);
      busy[worker] = false;
    };
    for (std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, workers * kPiecesAheadPerWorker + 1, std::size_t{500}}) {
      std::string expected;
      for (std::size_t i = 0; i < count; ++i) expected += piece_text(i);
      std::string written;
      int writes = 0;
      const Error error = make_and_write_in_order(
          count, make,
          [&](std::string_view piece) {
            written += piece;
            ++writes;
            return Error();
          },
          workers);
      EXPECT_FALSE(error);
      EXPECT_EQ(written, expected) << workers << " workers, " << count << " pieces";
      EXPECT_EQ(writes, static_cast<int>(count));
    }
  }
}

TEST(PiecesInOrder, MakesEachItemOnceOnEveryWorkerCount) {
  for (std::size_t workers : {std::size_t{1}, std::size_t{2}, kMaxPieceWorkers}) {
    std::array<std::atomic<int>, 300> made{};
    make_all(made.size(), [&](std::size_t i) { ++made[i]; }, workers);
    for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(made[i], 1) << workers << " workers, item " << i;
  }
}

TEST(PiecesInOrder, TheFirstFailedWriteStopsTheRest) {
  std::string written;
  const Error error = make_and_write_in_order(
      1000, [](std::size_t i, std::size_t, std::string& out) { out += piece_text(i); },
      [&](std::string_view piece) {
        if (written.size() > 100) return Error::plain("broken pipe");
        written += piece;
        return Error();
      });
  ASSERT_TRUE(error);
  EXPECT_EQ(error.message(), "broken pipe");
  // Writing fails once more than 100 bytes are written, and a piece is at most 16 bytes, so
  // staying under 200 shows that pieces after the failure were not written.
  EXPECT_LT(written.size(), 200u);
}

}  // namespace
}  // namespace tarn
