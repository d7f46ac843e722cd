#include "settings/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace lumivane {
namespace {

// Caps the exponent's magnitude, so that the whole-part length plus the exponent in RoundHalfEven
// stays far from int64 limits.
constexpr std::int64_t kExponentLimit = 1'000'000;
// Eighteen digits stay below 10^18, which fits an int64 with room for the rounding increment.
constexpr std::size_t kMaxWholeDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t CountDigits(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - from;
}

// Reads the exponent digits saturating, so that a thousand-digit exponent cannot overflow.
std::int64_t SaturatingValue(std::string_view digits) {
  std::int64_t value = 0;
  // The value never exceeds a million before it is multiplied, so value * 10 + 9 cannot overflow.
  for (char c : digits) value = std::min(kExponentLimit, value * 10 + (c - '0'));
  return value;
}

bool AllZero(std::string_view digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "-.5e3x" gives negative, whole empty, fraction "5", exponent 3 and length 5. "." and "+" give
// none. "5." takes the point, with an empty fraction and length 2.
std::optional<NumberText> ScanNumber(std::string_view text) {
  NumberText number;
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    number.negative = text[pos] == '-';
    ++pos;
  }
  const std::size_t whole_digits = CountDigits(text, pos);
  number.whole = text.substr(pos, whole_digits);
  pos += whole_digits;
  std::size_t fraction_digits = 0;
  if (pos < text.size() && text[pos] == '.') {
    fraction_digits = CountDigits(text, pos + 1);
    // A point only belongs to the number when a digit stands on at least one side of it.
    if (whole_digits + fraction_digits > 0) {
      number.fraction = text.substr(pos + 1, fraction_digits);
      pos += 1 + fraction_digits;
    }
  }
  if (whole_digits + fraction_digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t exp_pos = pos + 1;
    bool exp_negative = false;
    if (exp_pos < text.size() && (text[exp_pos] == '+' || text[exp_pos] == '-')) {
      exp_negative = text[exp_pos] == '-';
      ++exp_pos;
    }
    const std::size_t exp_digits = CountDigits(text, exp_pos);
    if (exp_digits > 0) {  // "12e" or "12e+" is the number 12 followed by other text
      const std::int64_t exp = SaturatingValue(text.substr(exp_pos, exp_digits));
      number.exponent = exp_negative ? -exp : exp;
      pos = exp_pos + exp_digits;
    }
  }
  number.length = pos;
  return number;
}

std::optional<NumberText> LeadingNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  auto number = ScanNumber(text.substr(start));
  // The length counts the skipped blanks, so callers can cut the original text right after the
  // number.
  if (number) number->length += start;
  return number;
}

std::optional<NumberText> WholeNumber(std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  auto number = ScanNumber(trimmed);
  // Any text other than blanks after the number makes the whole conversion fail, as for "12px".
  if (!number || number->length != trimmed.size()) return std::nullopt;
  return number;
}

// "1.25e1" gives digits "125" and point 2, so whole is 12 and rest is "5", an exact tie that stays
// on the even 12. "0.051" gives point -1 once the leading zeros are dropped, hence 0.
std::optional<std::int64_t> RoundHalfEven(const NumberText& number) {
  std::string digits;
  digits.reserve(number.whole.size() + number.fraction.size());
  digits.append(number.whole).append(number.fraction);
  // `point` is the number of digits before the decimal point once the exponent is applied.
  std::int64_t point = static_cast<std::int64_t>(number.whole.size()) + number.exponent;
  std::size_t first = digits.find_first_not_of('0');
  // All-zero digits, as in "0.000" or "-0", give an unsigned 0.
  if (first == std::string::npos) return 0;
  digits.erase(0, first);
  point -= static_cast<std::int64_t>(first);
  // Exits before the loop could build a value too large for an int64.
  if (point > static_cast<std::int64_t>(kMaxWholeDigits)) return std::nullopt;

  std::int64_t whole = 0;
  std::string_view rest;  // the digits after the point
  if (point > 0) {
    for (std::int64_t i = 0; i < point; ++i) {
      // Past the last digit the loop fills in zeros: "5e3" gives digits "5", point 4 and whole
      // 5000.
      const char c = i < static_cast<std::int64_t>(digits.size()) ? digits[i] : '0';
      whole = whole * 10 + (c - '0');
    }
    if (point < static_cast<std::int64_t>(digits.size())) rest = std::string_view(digits).substr(point);
  } else if (point == 0) {
    rest = digits;
  }  // point < 0: below 0.1, rounds to 0
  if (!rest.empty()) {
    const char lead = rest.front();
    const bool tie = lead == '5' && AllZero(rest.substr(1));
    if (lead > '5' || (lead == '5' && !tie) || (tie && whole % 2 != 0)) ++whole;
  }
  // Rounding eighteen nines followed by ".5" up reaches 10^18, which is refused as well.
  if (whole >= 1'000'000'000'000'000'000LL) return std::nullopt;
  return number.negative ? -whole : whole;
}

double ToDouble(const NumberText& number) {
  std::string text;
  // The whole part is given as "0" when absent, and the exponent is always appended, so "-.5e3"
  // becomes "0.5e3". The sign is applied afterwards, so a negative number that underflows gives
  // -0.
  text.append(number.whole.empty() ? std::string_view("0") : number.whole);
  if (!number.fraction.empty()) text.append(".").append(number.fraction);
  text.append("e").append(std::to_string(number.exponent));
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small or too large for a double: a number that rounds to a modest integer underflowed.
    value = RoundHalfEven(number) ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return number.negative ? -value : value;
}

std::int64_t RoundClamped(const NumberText& number, std::int64_t lo, std::int64_t hi) {
  // RoundHalfEven only gives up on magnitudes of 10^18 and more, far beyond any range used here.
  const std::int64_t value = RoundHalfEven(number).value_or(number.negative ? lo : hi);
  return std::clamp(value, lo, hi);
}

std::optional<std::int64_t> InRange(std::optional<std::int64_t> value, std::int64_t lo, std::int64_t hi) {
  if (!value || *value < lo || *value > hi) return std::nullopt;
  return value;
}

std::string FormatNumber(double value) {
  if (value == 0) return "0";  // also folds -0
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 15);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer.data(), result.ptr);
}

}  // namespace lumivane
