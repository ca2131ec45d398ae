/*
 * Tests cancellation flowing from a parent to its descendants, shields counted at the root
 * whatever their depth, the lazy start of a watcher, the earliest deadline winning, and sleeps cut
 * short from another thread.
 */
#include "util/context.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesChildrenButNotParents) {
  auto root = Context::background();
  auto child = Context::with_cancel(root);
  auto grandchild = Context::with_timeout(child, 1h);
  auto sibling = Context::with_cancel(root);

  child->cancel();
  EXPECT_FALSE(root->done());
  EXPECT_FALSE(sibling->done());
  EXPECT_EQ(child->err().message(), "context canceled");
  EXPECT_TRUE(grandchild->err().is(ErrorKind::Cancelled));
  // A child made under an already cancelled parent is done at once, since err() reads the parent.
  EXPECT_TRUE(Context::with_cancel(child)->done());
}

// A request to end the process ends it at once unless some work of the
// tree, however deep, holds it off; then it cancels the whole tree.
TEST(Context, TerminationWaitsOnlyForShieldedWork) {
  auto root = Context::background();
  auto call = Context::with_cancel(root);
  auto exchange = Context::with_timeout(call, 1h);
  int ended = 0;
  root->request_termination([&] { ++ended; });
  EXPECT_EQ(ended, 1);
  // With no shield, end_now runs and the tree stays live.
  EXPECT_FALSE(root->done());

  {
    // The shield is raised on a grandchild but counted on the root.
    Context::TerminationShield shield = Context::shield_from_termination(exchange);
    root->request_termination([&] { ++ended; });
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(root->err().is(ErrorKind::Cancelled));
    EXPECT_TRUE(exchange->done());
  }
  // The shield ended with the block, so end_now runs again.
  root->request_termination([&] { ++ended; });
  EXPECT_EQ(ended, 2);
}

TEST(Context, StartsWhatCancelsItAtTheFirstCheckOnly) {
  auto root = Context::background();
  int started = 0;
  root->start_on_first_check([&] { ++started; });
  auto child = Context::with_timeout(root, 1h);
  (void)child->deadline();
  EXPECT_EQ(started, 0);  // making children and reading deadlines is no check
  EXPECT_FALSE(child->done());
  // done() calls err(), which runs the start function through the root's pending flag.
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(root->sleep_for(1ms));
  root->cancel();
  EXPECT_TRUE(child->done());
  // call_once keeps later checks, including those inside sleep_for, from starting it again.
  EXPECT_EQ(started, 1);
}

TEST(Context, TheEarliestDeadlineApplies) {
  auto now = Context::Clock::now();
  auto outer = Context::with_deadline(Context::background(), now + 20ms);
  auto inner = Context::with_deadline(outer, now + 1h);
  // The inner deadline is later, so both report the outer one, 20ms after now.
  EXPECT_EQ(inner->deadline(), outer->deadline());
  EXPECT_FALSE(inner->done());

  Error why = inner->sleep_for(1h);
  EXPECT_TRUE(why.is(ErrorKind::DeadlineExceeded));
  EXPECT_EQ(why.message(), "context deadline exceeded");
  // sleep_for returned only after the outer deadline passed, not after the hour asked for.
  EXPECT_GE(Context::Clock::now(), now + 20ms);
}

TEST(Context, SleepEndsEarlyOnCancelFromAnotherThread) {
  auto root = Context::background();
  auto ctx = Context::with_cancel(root);
  std::thread canceller([&] {
    std::this_thread::sleep_for(10ms);
    root->cancel();
  });
  auto started = Context::Clock::now();
  // The cancel on root reaches ctx within one 10ms slice of the sleep.
  EXPECT_EQ(ctx->sleep_for(1h).message(), "context canceled");
  EXPECT_LT(Context::Clock::now() - started, 1min);
  canceller.join();

  EXPECT_FALSE(Context::background()->sleep_for(1ms));
}

}  // namespace
}  // namespace tarn
