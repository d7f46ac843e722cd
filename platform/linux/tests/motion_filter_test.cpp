/*
 * Checks that MotionFilter reports movement only when a position differs from the last one seen.
 * The reference is the given start position, or, without one, the first position passed in.
 */
#include "platform/linux/motion_filter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using P = MotionFilter::Point;

TEST(MotionFilterTest, MotionAtTheStartPositionIsNotMovement) {
  MotionFilter f(P{400, 300});
  EXPECT_FALSE(f.Moved({400, 300}));  // the window appeared under a still pointer
  EXPECT_FALSE(f.Moved({400, 300}));
  EXPECT_TRUE(f.Moved({401, 300}));
  EXPECT_FALSE(f.Moved({401, 300}));
  EXPECT_TRUE(f.Moved({401, 299}));
}

TEST(MotionFilterTest, WithoutAStartTheFirstPositionOnlySetsTheReference) {
  MotionFilter f;
  EXPECT_FALSE(f.Moved({10, 10}));
  EXPECT_TRUE(f.Moved({0, 0}));
}

}  // namespace
}  // namespace lumivane
