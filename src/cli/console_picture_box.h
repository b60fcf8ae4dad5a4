#pragma once

#include <string>

#include "interfaces/picture_box.h"

namespace tulvex::cli {

// A bar on the terminal has no pixels: the box keeps only the text printed
// into it since it was last cleared ("42 %"), which the progress line shows.
// One unit per byte, so the painter centres its text without any font.
class ConsolePictureBox final : public PictureBox {
public:
    const std::string& text() const { return m_text; }

    bool autoRedraw() const override { return m_autoRedraw; }
    void setAutoRedraw(bool on) override { m_autoRedraw = on; }
    void clear() override;
    double scaleWidth() const override { return 100; }
    double scaleHeight() const override { return 1; }
    void fillBox(double, double, double, double, Colour) override {}
    double textWidth(const std::string& text) const override { return static_cast<double>(text.size()); }
    double textHeight(const std::string&) const override { return 1; }
    double currentX() const override { return m_x; }
    double currentY() const override { return m_y; }
    void setCurrentX(double x) override { m_x = x; }
    void setCurrentY(double y) override { m_y = y; }
    void setForeColour(Colour) override {}
    void print(const std::string& text) override { m_text += text; }
    std::string tag() const override { return m_tag; }
    void setTag(const std::string& tag) override { m_tag = tag; }

private:
    bool m_autoRedraw = false;
    double m_x = 0;
    double m_y = 0;
    std::string m_text;
    std::string m_tag;
};

}  // namespace tulvex::cli
