/*
 * Checks conversions between text, double and integers against tables of inputs and results. CLng
 * rounds to the nearest value and IntToInt16 rounds down; both raise Overflow when the rounded
 * result does not fit, so the range tests sit right at the limits.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/run_error.h"
#include "support/error_of.h"

namespace tulvex {
namespace {

using test::ErrorOf;

// Reading stops at the first character that cannot continue the number, so "1e3" gives 1, not
// 1000; text without digits gives 0, not an error.
TEST(Numbers, ValTakesTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"100", 100}, {"  42abc", 42}, {"-7", -7}, {"3.5 %", 3.5}, {"", 0}, {"abc", 0}, {"+", 0}, {"1e3", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(c.text), c.expected);
    }
}

TEST(Numbers, CLngRoundsToNearestWithTiesToEven) {
    struct Case {
        double value;
        std::int32_t expected;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.5, std::numeric_limits<std::int32_t>::min()},  // tie to the even bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CLng(c.value), c.expected);
    }
}

TEST(Numbers, ResultsOutOfRangeRaiseOverflow) {
    // The range applies after rounding: 2147483647.5 ties to the even 2147483648, one past the
    // maximum. NaN and infinity have no integer result and must raise the same error.
    const double outside[] = {2147483647.5, 2147483648.0, -2147483649.0, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double v : outside) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ErrorOf([&] { CLng(v); }), err::Overflow);
    }
    EXPECT_EQ(ErrorOf([] { IntToInt16(32768.0); }), err::Overflow);
    // Rounding down takes -32768.5 to -32769, just below the 16-bit minimum.
    EXPECT_EQ(ErrorOf([] { IntToInt16(-32768.5); }), err::Overflow);
    EXPECT_EQ(ErrorOf([] { IntToInt16(1.0 / 0.0); }), err::Overflow);
}

TEST(Numbers, WholePartRoundsDownIntoSixteenBits) {
    struct Case {
        // Adding 0.5 first rounds to nearest: 66.6666 becomes 67.1666, then 67.
        double value;
        std::int16_t expected;
    } cases[] = {{32767.99, 32767}, {-32768.0, -32768}, {0.5, 0}, {-0.5, -1}, {66.6666 + 0.5, 67}, {99.9, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToInt16(c.value), c.expected);
    }
}

TEST(Numbers, StrHasNoLeadingBlank) {
    EXPECT_EQ(Str(0), "0");
    EXPECT_EQ(Str(-12), "-12");
    EXPECT_EQ(Str(100), "100");
}

}  // namespace
}  // namespace tulvex
