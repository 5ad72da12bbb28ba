/*
 * Only proves the test binary links and the timer call returns.
 */
#include <gtest/gtest.h>
#include <moxutil.h>

TEST(Smoke, Links) { EXPECT_GE(MoxTimerRead(), 0u); }
