#pragma once

#include <string>

#include "interfaces/picture_box.h"

namespace tulvex {

// A picture box that keeps nothing but its tag, for runs whose bars nobody
// sees (a preview, the tests). Header-only, so that the fuzz targets can use it too.
class NullPictureBox final : public PictureBox {
public:
    bool autoRedraw() const override { return true; }
    void setAutoRedraw(bool) override {}
    void clear() override {}
    double scaleWidth() const override { return 100; }
    double scaleHeight() const override { return 20; }
    void fillBox(double, double, double, double, Colour) override {}
    double textWidth(const std::string& text) const override { return static_cast<double>(text.size()); }
    double textHeight(const std::string&) const override { return 10; }
    double currentX() const override { return 0; }
    double currentY() const override { return 0; }
    void setCurrentX(double) override {}
    void setCurrentY(double) override {}
    void setForeColour(Colour) override {}
    void print(const std::string&) override {}
    std::string tag() const override { return m_tag; }
    void setTag(const std::string& tag) override { m_tag = tag; }

private:
    std::string m_tag;
};

}  // namespace tulvex
