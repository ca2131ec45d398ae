#include "util/context.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesDerivedContextsButNotParents) {
  auto root = Context::background();
  auto child = root.with_cancel();
  auto grandchild = child.with_timeout(1h);
  auto sibling = root.with_cancel();

  child.cancel();
  EXPECT_FALSE(root.done());
  EXPECT_FALSE(sibling.done());
  EXPECT_EQ(child.err().message(), "context canceled");
  EXPECT_TRUE(grandchild.err().is(ErrorKind::Cancelled));

  // A context derived from a done one starts done, with the same reason.
  EXPECT_EQ(child.with_cancel().err().message(), "context canceled");
}

TEST(Context, FirstReasonWins) {
  auto ctx = Context::background().with_cancel();
  ctx.cancel(Error::plain("interrupt signal"));
  ctx.cancel();
  EXPECT_EQ(ctx.err().message(), "interrupt signal");
  EXPECT_EQ(ctx.wait().message(), "interrupt signal");
}

TEST(Context, DeadlinePassesAndTheEarlierOneApplies) {
  auto now = Context::Clock::now();
  auto outer = Context::background().with_deadline(now + 20ms);
  auto inner = outer.with_deadline(now + 1h);
  EXPECT_EQ(inner.deadline(), outer.deadline());
  EXPECT_FALSE(inner.done());

  Error why = inner.wait();
  EXPECT_TRUE(why.is(ErrorKind::DeadlineExceeded));
  EXPECT_EQ(why.message(), "context deadline exceeded");
  EXPECT_GE(Context::Clock::now(), now + 20ms);
  EXPECT_TRUE(outer.done());
  // A later cancel does not replace the reason.
  inner.cancel();
  EXPECT_TRUE(inner.err().is(ErrorKind::DeadlineExceeded));
}

TEST(Context, WaitWakesOnCancelFromAnotherThread) {
  auto root = Context::background();
  auto ctx = root.with_cancel();
  std::thread canceller([&] {
    std::this_thread::sleep_for(10ms);
    root.cancel(Error::plain("stop"));
  });
  EXPECT_EQ(ctx.wait().message(), "stop");
  canceller.join();
}

TEST(Context, WaitUntilTimesOutOnLiveContext) {
  auto ctx = Context::background().with_timeout(1h);
  EXPECT_FALSE(ctx.wait_until(Context::Clock::now() + 5ms));
  EXPECT_FALSE(ctx.done());
}

}  // namespace
}  // namespace tarn
