#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "interfaces/picture_box.h"

namespace tulvex {

// The drawing state of a picture box, kept as a short list of commands (the
// persistent picture) that a face renders only when it paints. The progress
// bars are redrawn after every line of a member file, mostly to the very same
// picture, so a face compares the picture with the one it shows and repaints
// nothing when they are equal. A face supplies the inner size, the text
// measures of its font, and what happens when the picture changed.
class RecordedPicture : public PictureBox {
public:
    struct Command {
        enum class Kind { Fill, Text } kind;
        double x1, y1, x2, y2;  // a text uses (x1, y1) as its top left
        Colour colour;
        std::string text;
        bool operator==(const Command&) const = default;
    };

    // The picture is kept either way; the flag is only remembered.
    bool autoRedraw() const override { return m_autoRedraw; }
    void setAutoRedraw(bool on) override { m_autoRedraw = on; }
    void clear() override;
    void fillBox(double x1, double y1, double x2, double y2, Colour colour) override;
    double textWidth(const std::string& text) const override;
    double textHeight(const std::string& text) const override;
    double currentX() const override { return m_currentX; }
    double currentY() const override { return m_currentY; }
    void setCurrentX(double x) override { m_currentX = x; }
    void setCurrentY(double y) override { m_currentY = y; }
    void setForeColour(Colour colour) override { m_foreColour = colour; }
    Colour foreColour() const { return m_foreColour; }
    // Like a classic Print: afterwards the position is the start of the next line.
    void print(const std::string& text) override;
    std::string tag() const override { return m_tag; }
    void setTag(const std::string& tag) override { m_tag = tag; }

    const std::vector<Command>& picture() const { return m_picture; }
    // Whether the picture differs from the one last marked as shown.
    bool differsFromShown() const { return m_picture != m_shown; }
    void markShown() { m_shown = m_picture; }

protected:
    RecordedPicture();

    virtual double measureTextWidth(const std::string& text) const = 0;
    virtual double measureLineHeight() const = 0;
    // Called after every drawing command.
    virtual void pictureChanged() = 0;
    // For a new font: the measures taken so far no longer hold.
    void forgetMeasures();

private:
    bool m_autoRedraw = false;
    double m_currentX = 0;
    double m_currentY = 0;
    Colour m_foreColour = 0x00000000;
    std::string m_tag;

    std::vector<Command> m_picture;
    std::vector<Command> m_shown;

    mutable std::unordered_map<std::string, double> m_widths;
    mutable double m_lineHeight = -1;
};

}  // namespace tulvex
