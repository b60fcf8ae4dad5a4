#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tulvex {

// The leading decimal number of a text (blanks before it skipped), 0 when none.
double Val(std::string_view text);

// Nearest 32-bit integer, ties to even; out of range or not a number: error 6.
std::int32_t CLng(double value);

// Whole part (rounded down) as a 16-bit integer; out of range: error 6.
std::int16_t IntToInt16(double value);

// Decimal digits with a leading "-" for negatives and no blank.
std::string Str(std::int64_t value);

}  // namespace tulvex
