#include "progress/recorded_picture.h"

#include <algorithm>

namespace tulvex {
namespace {

// The bars ask for the widths of at most a hundred and one texts; the bound
// only guards against a caller that prints ever new texts.
constexpr std::size_t kMaxCachedWidths = 1024;

}  // namespace

RecordedPicture::RecordedPicture() {
    m_picture.reserve(4);
    m_shown.reserve(4);
}

void RecordedPicture::clear() {
    m_picture.clear();
    m_currentX = 0;
    m_currentY = 0;
    pictureChanged();
}

void RecordedPicture::fillBox(double x1, double y1, double x2, double y2, Colour colour) {
    m_picture.push_back({Command::Kind::Fill, x1, y1, x2, y2, colour, {}});
    pictureChanged();
}

double RecordedPicture::textWidth(const std::string& text) const {
    if (const auto it = m_widths.find(text); it != m_widths.end()) return it->second;
    if (m_widths.size() >= kMaxCachedWidths) m_widths.clear();
    const double width = measureTextWidth(text);
    m_widths.emplace(text, width);
    return width;
}

double RecordedPicture::textHeight(const std::string& text) const {
    if (m_lineHeight < 0) m_lineHeight = measureLineHeight();
    return m_lineHeight * static_cast<double>(1 + std::count(text.begin(), text.end(), '\n'));
}

void RecordedPicture::print(const std::string& text) {
    m_picture.push_back({Command::Kind::Text, m_currentX, m_currentY, 0, 0, m_foreColour, text});
    m_currentY += textHeight(text);
    m_currentX = 0;
    pictureChanged();
}

void RecordedPicture::forgetMeasures() {
    m_widths.clear();
    m_lineHeight = -1;
}

}  // namespace tulvex
