/*
 * Keeps what is painted as a list of Drawing records instead of pixels. A clear starts a new
 * record, and fillBox and print change the last one, so repeated fills overwrite the bar while
 * printed text adds up. The calls that log go to the optional callback too, which lets several
 * boxes share one ordered log.
 */
#include "support/recording_picture_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/numbers.h"

namespace tulvex::test {

RecordingPictureBox::RecordingPictureBox(std::string name, std::function<void(std::string)> log)
    : m_name(std::move(name)), m_log(std::move(log)) {}

void RecordingPictureBox::log(const std::string& entry) {
    if (m_log) m_log(m_name + "." + entry);
}

RecordingPictureBox::Drawing& RecordingPictureBox::current() {
    // Drawing without a clear first adds to an implicit first picture.
    if (m_drawings.empty()) m_drawings.emplace_back();
    return m_drawings.back();
}

void RecordingPictureBox::setAutoRedraw(bool on) {
    m_autoRedraw = on;
    log(on ? "autoRedraw:1" : "autoRedraw:0");
}

void RecordingPictureBox::clear() {
    m_drawings.emplace_back();
    m_x = 0;
    m_y = 0;
    log("clear");
}

void RecordingPictureBox::fillBox(double x1, double, double x2, double, Colour colour) {
    Drawing& d = current();
    d.filled = true;
    // The corners may come in either order: x1 = 40, x2 = 0 gives 40. The record keeps the
    // fraction, the log a rounded number.
    d.barEnd = std::max(x1, x2);
    d.barColour = colour;
    log("fill:" + Str(static_cast<std::int64_t>(std::llround(d.barEnd))));
}

void RecordingPictureBox::print(const std::string& text) {
    Drawing& d = current();
    d.text += text;
    d.textColour = m_foreColour;
    m_x += textWidth(text);
    log("print:" + text);
}

}  // namespace tulvex::test
