// libFuzzer target for the settings' number conversions: every byte string is read as a
// number the ways the store's readers read it, and the readings are checked against each other
// and against the double arithmetic they must agree with.
//   lumivane_numbers_fuzz -runs=1000000 <corpus-dir>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/numbers.h"
#include "settings/schema.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "numbers_fuzz: %s\n", what);
    std::abort();
  }
}

// Significant decimal digits of the number (leading and trailing zeros do not count).
std::size_t SignificantDigits(const lumivane::NumberText& n) {
  std::string digits(n.whole);
  digits.append(n.fraction);
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return digits.find_last_not_of('0') - first + 1;
}

void CheckNumber(const lumivane::NumberText& n, std::string_view text) {
  using namespace lumivane;
  Check(n.length <= text.size(), "number longer than its text");
  Check(!n.whole.empty() || !n.fraction.empty(), "number without digits");
  // The scanned prefix is itself exactly one whole number.
  const auto again = WholeNumber(text.substr(0, n.length));
  Check(again && again->length == n.length, "scanned prefix does not read back whole");

  const double value = ToDouble(n);
  Check(!std::isnan(value), "NaN from digits");
  const auto rounded = RoundHalfEven(n);
  const std::int64_t clamped = RoundClamped(n, -32768, 32767);
  Check(clamped >= -32768 && clamped <= 32767, "clamped out of range");
  if (rounded) {
    Check(clamped == std::max<std::int64_t>(-32768, std::min<std::int64_t>(32767, *rounded)), "clamp of rounding");
  } else {
    Check(clamped == (n.negative ? -32768 : 32767), "clamp of a huge number keeps its sign");
    Check(std::fabs(value) >= 9e17, "a number that failed to round is not huge");
  }
  // Where the double holds the decimal closely enough, both roundings agree (halves to even).
  if (SignificantDigits(n) <= 15 && std::fabs(value) < 1e15) {
    Check(rounded && double(*rounded) == std::nearbyint(value), "exact and double rounding differ");
  }
  // What the cut-off conversion writes reads back as a number close to the value.
  const std::string formatted = FormatNumber(value);
  if (std::isfinite(value)) {
    const auto parsed = WholeNumber(formatted);
    Check(parsed.has_value(), "formatted number does not read back");
    const double back = ToDouble(*parsed);
    Check(std::fabs(back - value) <= std::fabs(value) * 1e-14, "formatted number drifts");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  std::fesetround(FE_TONEAREST);
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto scanned = ScanNumber(text);
  if (scanned) CheckNumber(*scanned, text);
  const auto leading = LeadingNumber(text);
  const auto whole = WholeNumber(text);
  if (whole) Check(leading && leading->length <= text.size(), "whole number but no leading one");

  // The readers' conversions: lenient always reads, strict exactly when the text is a number,
  // and both hold the result to 16 bits.
  const std::int16_t lenient = LenientNumber(text);
  const auto strict = StrictNumber(text);
  Check(strict.has_value() == whole.has_value(), "strict reading disagrees with the scanner");
  if (!leading) Check(lenient == 0, "no number must read as 0");
  if (leading) Check(lenient == RoundClamped(*leading, -32768, 32767), "lenient reading");
  if (strict) Check(*strict == lenient, "a whole number reads the same both ways");
  return 0;
}
