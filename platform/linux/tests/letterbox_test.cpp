#include "platform/linux/letterbox.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(LetterboxTest, FitsCentredWithTheAspectKept) {
  struct Case {
    int pw, ph, ww, wh;
    Rect r;
  } cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},
      {800, 600, 1600, 1200, {0, 0, 1600, 1200}},
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}},   // bars left and right
      {800, 600, 1024, 1280, {0, 256, 1024, 768}},    // bars above and below
      {800, 600, 640, 480, {0, 0, 640, 480}},
      {800, 600, 153, 115, {0, 0, 153, 114}},         // a small pane: never larger than the window
      {800, 600, 1, 1000, {0, 499, 1, 1}},            // a sliver still gets a pixel
      {800, 600, 0, 600, {}},
      {800, 600, 640, -1, {}},
      {0, 600, 640, 480, {}},
      {800, 600, 2'000'000'000, 1'500'000'000, {0, 0, 2'000'000'000, 1'500'000'000}},  // no overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(Letterbox(c.pw, c.ph, c.ww, c.wh), c.r) << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
}

}  // namespace
}  // namespace lumivane
