/*
 * Reads numbers from text, rounds them to integers and writes integers as text. Val raises no
 * error and stops at the first character it can't use; CLng raises one for what doesn't fit.
 */
#include "platform/numbers.h"

#include <cmath>
#include <limits>

#include "platform/run_error.h"

namespace tulvex {

double Val(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        any = true;
    }
    // "-1.25x" adds up 1, 1.2, 1.25 and stops at the x; exponents are not read, so "1e5" gives 1.
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10;
            any = true;
        }
    }
    if (!any) return 0;
    return negative ? -value : value;
}

std::int32_t CLng(double value) {
    // NaN would slip through the range test below, where its comparisons are false.
    if (!std::isfinite(value)) RaiseError(err::Overflow);
    const double rounded = std::nearbyint(value);  // default rounding mode: ties to even
    // Tested after rounding: 2147483647.4 fits, 2147483647.5 raises.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        RaiseError(err::Overflow);
    return static_cast<std::int32_t>(rounded);
}

std::string Str(std::int64_t value) { return std::to_string(value); }

}  // namespace tulvex
