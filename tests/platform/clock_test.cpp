/*
 * Tests the platform clock in four ways. The first reading in a process is 0 whatever ran before
 * it. Virtual time moves only through sleeps and explicit advances, and real time carries on from
 * the virtual reading. A real sleep advances the clock by at least its length, and readings never
 * go backwards across threads. The death tests check first readings inside child processes, while
 * the other tests share one process and switch the virtual clock off before they end.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <moxutil.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

TEST(ClockDeathTest, FirstReadingIsZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process that never read the clock
  EXPECT_EXIT(std::exit(platform::NowMilliseconds() == 0 && platform::NowMilliseconds() < 1000
                            ? 0
                            : 1),
              ::testing::ExitedWithCode(0), "");
}

// Whatever touched the clock before (a wait, switching to virtual time and moving it), the first
// reading is still 0 and later readings count from it.
TEST(ClockDeathTest, FirstReadingIsZeroAfterEarlierWaits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each case runs its before step in a child and then checks that the first reading is 0 and that
  // a reading after waitAfter ms lies in [waitAfter, 1000); in "virtual moves" the 500 ms advance
  // and 100 ms sleep come before the first reading, so they do not count toward it.
  const struct {
    const char* name;
    void (*before)();
    uint32_t waitAfter;
  } cases[] = {
      {"real wait", [] { platform::SleepMilliseconds(30); }, 0},
      {"virtual moves",
       [] {
         platform::UseVirtualClock(true);
         platform::AdvanceVirtualClock(500);
         platform::SleepMilliseconds(100);
       },
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          c.before();
          const bool firstIsZero = platform::NowMilliseconds() == 0;
          platform::SleepMilliseconds(c.waitAfter);
          const uint32_t second = platform::NowMilliseconds();
          std::exit(firstIsZero && second >= c.waitAfter && second < 1000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Sleeping on virtual time returns at once and moves the reading by exactly the requested amount,
// so 60000 then an advance of 5 gives start + 60005, and the same value comes back through
// MoxTimerRead.
TEST(Clock, VirtualClockMovesOnlyWhenWaiting) {
  platform::UseVirtualClock(true);
  ASSERT_TRUE(platform::VirtualClockInUse());
  const uint32_t start = platform::NowMilliseconds();
  EXPECT_EQ(platform::NowMilliseconds(), start);
  platform::SleepMilliseconds(60000);  // returns at once
  EXPECT_EQ(platform::NowMilliseconds(), start + 60000);
  platform::AdvanceVirtualClock(5);
  EXPECT_EQ(MoxTimerRead(), start + 60005);
  // Back on real time, the clock runs on from the virtual reading.
  platform::UseVirtualClock(false);
  EXPECT_FALSE(platform::VirtualClockInUse());
  EXPECT_GE(platform::NowMilliseconds(), start + 60005);
  // Switching back to real time first keeps this large advance from taking effect and leaves later
  // tests on real time.
  platform::AdvanceVirtualClock(1000000);  // ignored on real time
  EXPECT_LT(platform::NowMilliseconds(), start + 1000000);
}

TEST(Clock, RealSleepAdvancesTheClockAtLeastThatFar) {
  const uint32_t before = platform::NowMilliseconds();
  platform::SleepMilliseconds(20);
  EXPECT_GE(platform::NowMilliseconds() - before, 20u);
}

TEST(Clock, NeverGoesBackwardsAcrossThreads) {
  std::atomic<uint32_t> published{platform::NowMilliseconds()};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread compares a fresh reading with the largest value any thread has published so far
    // and counts a failure if it is smaller, then raises the published value with a
    // compare-exchange loop that stops once it holds something at least as large.
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        const uint32_t seen = published.load(std::memory_order_acquire);
        const uint32_t now = platform::NowMilliseconds();
        if (now < seen) failures.fetch_add(1);
        uint32_t expected = seen;
        while (expected < now &&
               !published.compare_exchange_weak(expected, now, std::memory_order_release)) {
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
