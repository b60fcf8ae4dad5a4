#pragma once

#include <cstdint>
#include <string>

namespace tulvex {

// Colours are 32-bit words 0x00BBGGRR.
using Colour = std::uint32_t;

// A picture box with drawing: coordinates are those of its inner area, from
// (0, 0) at the top left to (scaleWidth, scaleHeight), in the box's own units;
// text measures are in the same units. With auto-redraw on, drawing goes to a
// persistent image that the box shows on every repaint.
class PictureBox {
public:
    virtual ~PictureBox() = default;

    virtual bool autoRedraw() const = 0;
    virtual void setAutoRedraw(bool on) = 0;
    // Erases all drawing to the background colour and puts the current
    // position back to (0, 0).
    virtual void clear() = 0;
    virtual double scaleWidth() const = 0;
    virtual double scaleHeight() const = 0;
    virtual void fillBox(double x1, double y1, double x2, double y2, Colour colour) = 0;
    virtual double textWidth(const std::string& text) const = 0;
    virtual double textHeight(const std::string& text) const = 0;
    virtual double currentX() const = 0;
    virtual double currentY() const = 0;
    virtual void setCurrentX(double x) = 0;
    virtual void setCurrentY(double y) = 0;
    virtual void setForeColour(Colour colour) = 0;
    // Draws the text at the current position in the fore colour, without a
    // background.
    virtual void print(const std::string& text) = 0;
    virtual std::string tag() const = 0;
    virtual void setTag(const std::string& tag) = 0;
};

}  // namespace tulvex
