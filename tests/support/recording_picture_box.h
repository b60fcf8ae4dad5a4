#pragma once

#include <functional>
#include <string>
#include <vector>

#include "interfaces/picture_box.h"

namespace tulvex::test {

// A picture box without pixels that records what is drawn into it. Its inner
// area is 100 units wide, so a full-height bar drawn to x = n shows n percent;
// text measures are one unit per byte and 10 high, no font involved.
class RecordingPictureBox final : public PictureBox {
public:
    // What one painting from scratch (a clear and what follows it) left.
    struct Drawing {
        bool filled = false;  // a bar was drawn
        double barEnd = 0;    // its right edge
        Colour barColour = 0;
        std::string text;  // what was printed, "" when nothing
        Colour textColour = 0;
    };

    // `name` prefixes the entries this box adds to `log` ("fileBar.clear").
    explicit RecordingPictureBox(std::string name = "box", std::function<void(std::string)> log = {});

    const std::vector<Drawing>& drawings() const { return m_drawings; }
    // The last drawing; an empty one before any.
    Drawing lastDrawing() const { return m_drawings.empty() ? Drawing{} : m_drawings.back(); }
    void forgetDrawings() { m_drawings.clear(); }

    bool autoRedraw() const override { return m_autoRedraw; }
    void setAutoRedraw(bool on) override;
    void clear() override;
    double scaleWidth() const override { return 100; }
    double scaleHeight() const override { return 20; }
    void fillBox(double x1, double y1, double x2, double y2, Colour colour) override;
    double textWidth(const std::string& text) const override { return static_cast<double>(text.size()); }
    double textHeight(const std::string&) const override { return 10; }
    double currentX() const override { return m_x; }
    double currentY() const override { return m_y; }
    void setCurrentX(double x) override { m_x = x; }
    void setCurrentY(double y) override { m_y = y; }
    void setForeColour(Colour colour) override { m_foreColour = colour; }
    void print(const std::string& text) override;
    std::string tag() const override { return m_tag; }
    void setTag(const std::string& tag) override { m_tag = tag; }

private:
    Drawing& current();
    void log(const std::string& entry);

    std::string m_name;
    std::function<void(std::string)> m_log;
    std::vector<Drawing> m_drawings;
    bool m_autoRedraw = false;
    double m_x = 0;
    double m_y = 0;
    Colour m_foreColour = 0;
    std::string m_tag;
};

}  // namespace tulvex::test
