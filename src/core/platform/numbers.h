#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/run_error.h"

namespace tulvex {

// The leading decimal number of a text (blanks before it skipped), 0 when none.
double Val(std::string_view text);

// Nearest 32-bit integer, ties to even; out of range or not a number: error 6.
std::int32_t CLng(double value);

// Whole part (rounded down) as a 16-bit integer; out of range: error 6.
// Inline: the rewriter's file bar asks for it often.
inline std::int16_t IntToInt16(double value) {
    if (!std::isfinite(value)) RaiseError(err::Overflow);
    const double whole = std::floor(value);
    if (whole < std::numeric_limits<std::int16_t>::min() || whole > std::numeric_limits<std::int16_t>::max())
        RaiseError(err::Overflow);
    return static_cast<std::int16_t>(whole);
}

// Decimal digits with a leading "-" for negatives and no blank.
std::string Str(std::int64_t value);

}  // namespace tulvex
