/*
 * Checks the number helpers: formatting doubles as short decimal text, finding the longest number
 * at the start of a string, and rounding an exact decimal to the nearest whole number with ties to
 * even.
 */
#include "settings/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace lumivane {
namespace {

// 0.1 * 3 is not exactly 0.3 as a double, yet the expected text is "0.3", so results use fewer
// digits than a round trip needs; -0.0 prints without its sign.
TEST(FormatNumber, WholeAndFractionalResults) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {600, "600"},   {0.01 * 60, "0.6"}, {7200, "7200"}, {-2.5, "-2.5"}, {-0.0, "0"},
      {0.1 * 3, "0.3"}, {32767, "32767"}, {1.5 * 3600, "5400"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

// An exponent counts only when digits follow it, so "1e-" scans as length 1; a leading space means
// no number at all.
TEST(ScanNumber, TakesTheLongestNumericPrefix) {
  const struct {
    const char* text;
    std::size_t length;  // 0: no number
  } cases[] = {
      {"12abc", 2}, {"-1.5e3x", 6}, {"1e", 1}, {"1e-", 1}, {"+.5", 3}, {"5.", 2},
      {".", 0},     {"+", 0},       {"e5", 0}, {" 5", 0}, {"1.2.3", 3},
  };
  for (const auto& c : cases) {
    const auto number = ScanNumber(c.text);
    EXPECT_EQ(number ? number->length : 0, c.length) << c.text;
  }
}

// Exact decimal rounding must agree with rounding the nearest double wherever the double
// holds the text exactly (short decimals with halves that are exact in binary).
TEST(RoundHalfEven, AgreesWithDoubleRoundingOnShortDecimals) {
  // Quarters .00, .25, .50 and .75 are exact in binary, so std::nearbyint in the default rounding
  // mode gives the half-to-even reference; the fixed seed keeps failures repeatable.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> whole(-99999, 99999);
  std::uniform_int_distribution<int> quarter(0, 3);
  for (int i = 0; i < 20000; ++i) {
    char text[32];
    const int w = whole(random);
    const int q = quarter(random);
    std::snprintf(text, sizeof text, "%s%d.%02d", w < 0 ? "-" : "", std::abs(w), q * 25);
    const auto number = WholeNumber(text);
    ASSERT_TRUE(number) << text;
    const double value = ToDouble(*number);
    ASSERT_EQ(RoundHalfEven(*number), static_cast<std::int64_t>(std::nearbyint(value))) << text;
  }
}

}  // namespace
}  // namespace lumivane
