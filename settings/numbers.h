// Reading numbers out of settings and command-line text, independent of the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Blanks that may surround a number: spaces, tabs and line ends.
bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);

// A decimal number as written: optional sign, digits with an optional point and fraction (at
// least one digit in all), optional exponent ("e" or "E", optional sign, digits).
struct NumberText {
  std::size_t length = 0;  // characters taken from the text
  bool negative = false;
  std::string_view whole;     // digits before the point
  std::string_view fraction;  // digits after the point
  std::int64_t exponent = 0;  // clamped to a range far beyond any double
};

// The longest prefix of `text` (which starts at its first character, no blanks skipped) that
// reads as a number; empty when none does.
std::optional<NumberText> ScanNumber(std::string_view text);

// The longest leading number after leading blanks; empty when the text does not start with one.
std::optional<NumberText> LeadingNumber(std::string_view text);
// The whole text, blanks around it allowed, as one number; empty otherwise.
std::optional<NumberText> WholeNumber(std::string_view text);

// The number rounded exactly (on its decimal digits) to a whole number, halves to the even
// neighbour; empty when its magnitude is 10^18 or more.
std::optional<std::int64_t> RoundHalfEven(const NumberText& number);
// The nearest double; out-of-range magnitudes give +-infinity or (signed) zero.
double ToDouble(const NumberText& number);

// The number rounded as by RoundHalfEven and then held to [lo, hi]: a number too large in
// either direction gives the nearest end, however many digits it has.
std::int64_t RoundClamped(const NumberText& number, std::int64_t lo, std::int64_t hi);

// `value` when it lies within [lo, hi], else empty.
std::optional<std::int64_t> InRange(std::optional<std::int64_t> value, std::int64_t lo, std::int64_t hi);

// Decimal text of a number with at most 15 significant digits and no trailing zeros
// ("600", "0.6", "-2.5").
std::string FormatNumber(double value);

}  // namespace lumivane
