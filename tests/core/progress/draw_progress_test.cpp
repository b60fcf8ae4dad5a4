/*
 * Checks DrawProgress by the calls it makes on a picture box, not by pixels. CallLogPictureBox
 * answers the measuring calls with fixed sizes and appends each drawing call to one string, so a
 * single comparison covers the calls, their arguments and their order. A table of cases covers
 * clamping, rounding, text colour and options; a separate test covers a percentage too large to
 * hold. Changing the order of the drawing calls, even with the same picture as a result, makes the
 * table fail.
 */
#include "progress/draw_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_error.h"

namespace tulvex {
namespace {

// Records every call that changes the picture as one line of text. Texts are
// 8 units wide per character and 9 high, in a box 15 high; with snapping on
// it keeps the current position in whole units, as a box in pixels might.
class CallLogPictureBox : public PictureBox {
public:
    CallLogPictureBox(double scaleWidth, bool snap, bool autoRedrawOn)
        : m_scaleWidth(scaleWidth), m_snap(snap), m_autoRedraw(autoRedrawOn) {}

    bool autoRedraw() const override { return m_autoRedraw; }
    void setAutoRedraw(bool on) override {
        m_autoRedraw = on;
        Log(std::string("redraw ") + (on ? "on" : "off"));
    }
    void clear() override {
        // Set directly and not through the setters, so clearing adds one entry to the log and no
        // "x" or "y" entries.
        m_x = m_y = 0;
        Log("clear");
    }
    double scaleWidth() const override { return m_scaleWidth; }
    double scaleHeight() const override { return 15; }
    void fillBox(double x1, double y1, double x2, double y2, Colour colour) override {
        Log("fill " + Num(x1) + "," + Num(y1) + "-" + Num(x2) + "," + Num(y2) + " " + Hex(colour));
    }
    double textWidth(const std::string& text) const override { return 8.0 * static_cast<double>(text.size()); }
    double textHeight(const std::string&) const override { return 9; }
    double currentX() const override { return m_x; }
    double currentY() const override { return m_y; }
    void setCurrentX(double x) override {
        // Only the kept position is rounded down; the log shows the value that was passed in. With
        // snapping on, 84.5 is logged but currentX() returns 84.
        m_x = m_snap ? std::floor(x) : x;
        Log("x " + Num(x));
    }
    void setCurrentY(double y) override {
        m_y = m_snap ? std::floor(y) : y;
        Log("y " + Num(y));
    }
    void setForeColour(Colour colour) override { Log("fore " + Hex(colour)); }
    void print(const std::string& text) override { Log("print " + text); }
    std::string tag() const override { return {}; }
    void setTag(const std::string&) override {}

    std::string log() const { return m_log; }

private:
    static std::string Num(double v) {
        // Default stream formatting drops trailing zeros, so expected texts say 80 and 84.5.
        std::ostringstream out;
        out << v;
        return out.str();
    }
    static std::string Hex(Colour c) {
        char buffer[16];
        // Padding to six digits makes a colour of 0 appear as 000000.
        std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(c));
        return buffer;
    }
    void Log(const std::string& entry) { m_log += (m_log.empty() ? "" : "; ") + entry; }

    double m_scaleWidth;
    bool m_snap;
    bool m_autoRedraw;
    double m_x = 0, m_y = 0;
    std::string m_log;
};

// The two options with defaults come last so that rows which don't need them can leave them out.
struct Case {
    const char* what;
    std::int32_t value, minimum, maximum;
    bool showText;
    double scaleWidth;
    const char* expected;
    bool snap = false;
    bool autoRedrawOn = false;
};

// The whole log when the clamped value is zero or negative: the box is emptied and neither bar nor
// text follows.
const char* const kCleared = "redraw on; clear";

// The bar end comes from the rounded percentage, not from the exact ratio: 2 of 3 is 67 %, and 67
// % of 200 is 134, where the ratio would give 133. The text is centred: "67 %" is 4 x 8 = 32 wide,
// so x is (200 - 32) / 2 = 84, and y is (15 - 9) / 2 = 3.
TEST(DrawProgress, PaintsTheBarAndItsPercentage) {
    // The order of clamping shows when the bounds are crossed: 5 with minimum 20 and maximum 10 is
    // raised to 20, then lowered to 10, which is 100 %. What stops the drawing is the clamped
    // value, not the percentage: 0 of 100 only clears, while 1 of 1000 still draws an empty bar
    // and "0 %".
    const Case cases[] = {
        // Clamping: the lower bound first, then the upper one.
        {"below the minimum clamps to it", -5, 0, 100, true, 200, kCleared},
        {"empty bar", 0, 0, 0, true, 200, kCleared},
        {"maximum below zero", 10, 0, -5, true, 200, kCleared},
        {"minimum above the maximum ends at the maximum", 5, 20, 10, true, 200,
         "redraw on; clear; fill 0,0-200,15 C00000; x 80; y 3; fore FFFFFF; print 100 %"},
        {"minimum above a maximum of 0", 5, 3, 0, true, 200, kCleared},
        {"above the maximum is a full bar", 150, 0, 100, true, 200,
         "redraw on; clear; fill 0,0-200,15 C00000; x 80; y 3; fore FFFFFF; print 100 %"},
        {"negative minimum and value", -3, -10, 10, true, 200, kCleared},
        {"the minimum plays no part in the percentage", 50, 40, 100, true, 200,
         "redraw on; clear; fill 0,0-100,15 C00000; x 84; y 3; fore FFFFFF; print 50 %"},
        // Percentages: halves round up.
        {"1 of 1000 is 0 %", 1, 0, 1000, true, 200,
         "redraw on; clear; fill 0,0-0,15 C00000; x 88; y 3; fore 000000; print 0 %"},
        {"1 of 200 is 1 %", 1, 0, 200, true, 200,
         "redraw on; clear; fill 0,0-2,15 C00000; x 88; y 3; fore 000000; print 1 %"},
        {"2 of 3 is 67 %", 2, 0, 3, true, 200,
         "redraw on; clear; fill 0,0-134,15 C00000; x 84; y 3; fore FFFFFF; print 67 %"},
        {"1 of 3 is 33 %", 1, 0, 3, true, 200,
         "redraw on; clear; fill 0,0-66,15 C00000; x 84; y 3; fore 000000; print 33 %"},
        {"1 of 8 is 12.5, up to 13 %", 1, 0, 8, true, 200,
         "redraw on; clear; fill 0,0-26,15 C00000; x 84; y 3; fore 000000; print 13 %"},
        // The bar end rounds ties to even.
        {"2.5 ends at 2", 1, 0, 100, true, 250,
         "redraw on; clear; fill 0,0-2,15 C00000; x 113; y 3; fore 000000; print 1 %"},
        {"3.5 ends at 4", 1, 0, 100, true, 350,
         "redraw on; clear; fill 0,0-4,15 C00000; x 163; y 3; fore 000000; print 1 %"},
        // White once the bar reaches the text's left edge.
        {"text starts at the bar end", 42, 0, 100, true, 200,
         "redraw on; clear; fill 0,0-84,15 C00000; x 84; y 3; fore FFFFFF; print 42 %"},
        {"text starts beyond the bar end", 41, 0, 100, true, 200,
         "redraw on; clear; fill 0,0-82,15 C00000; x 84; y 3; fore 000000; print 41 %"},
        {"half a unit beyond the bar end", 42, 0, 100, true, 201,
         "redraw on; clear; fill 0,0-84,15 C00000; x 84.5; y 3; fore 000000; print 42 %"},
        {"the position the box keeps decides", 42, 0, 100, true, 201,
         "redraw on; clear; fill 0,0-84,15 C00000; x 84.5; y 3; fore FFFFFF; print 42 %", true},
        // Options.
        {"show text false", 50, 0, 100, false, 200, "redraw on; clear; fill 0,0-100,15 C00000"},
        {"auto-redraw already on", 50, 0, 100, false, 200, "clear; fill 0,0-100,15 C00000", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new box for each case keeps the log and position of one case out of the next.
        CallLogPictureBox box(c.scaleWidth, c.snap, c.autoRedrawOn);
        DrawProgress(box, c.value, c.minimum, c.maximum, c.showText);
        EXPECT_EQ(box.log(), c.expected);
        // Auto-redraw stays on afterwards, whether or not it was on before the call.
        EXPECT_TRUE(box.autoRedraw());
    }
}

TEST(DrawProgress, APercentageOutsideSixteenBitsPassesTheOverflowToTheCaller) {
    CallLogPictureBox box(200, false, false);
    try {
        // The value already equals its minimum and is not clamped; -1000000 of 1 is -100000000 %,
        // far below the sixteen-bit limit of -32768.
        DrawProgress(box, -1000000, -1000000, 1, true);
        FAIL() << "no error raised";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
    // An empty log shows that the error is raised before auto-redraw is switched or the box
    // cleared, so the old picture stays.
    EXPECT_EQ(box.log(), "");
}

}  // namespace
}  // namespace tulvex
