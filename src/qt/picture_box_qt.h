#pragma once

#include <QImage>
#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/picture_box.h"

namespace tulvex::qt {

// A picture box on a QWidget: a thin border around an inner area whose scale
// is its size in pixels. Drawing is kept as a short list of commands (the
// persistent picture) that is rendered into an image only when the widget
// paints. The progress bars are redrawn after every line of a member file,
// mostly to the very same picture, so a picture that equals the one on screen
// schedules no repaint at all.
class PictureBoxQt : public QWidget, public PictureBox {
    Q_OBJECT

public:
    explicit PictureBoxQt(QWidget* parent = nullptr);

    static constexpr Colour kBackground = 0x00FFFFFF;
    static constexpr Colour kBorder = 0x00A0A0A0;
    static constexpr int kBorderWidth = 1;

    bool autoRedraw() const override { return m_autoRedraw; }
    // The picture is kept either way; the flag is only remembered.
    void setAutoRedraw(bool on) override { m_autoRedraw = on; }
    void clear() override;
    double scaleWidth() const override;
    double scaleHeight() const override;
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

    // How often the widget has painted itself; lets tests see that an
    // unchanged picture costs no repaint.
    int paintCount() const { return m_paintCount; }

    static QColor ToQColor(Colour colour);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Command {
        enum class Kind { Fill, Text } kind;
        double x1, y1, x2, y2;  // a text uses (x1, y1) as its top left
        Colour colour;
        std::string text;
        bool operator==(const Command&) const = default;
    };

    void pictureChanged();
    void checkPicture();
    void renderImage();

    bool m_autoRedraw = false;
    double m_currentX = 0;
    double m_currentY = 0;
    Colour m_foreColour = 0x00000000;
    std::string m_tag;

    std::vector<Command> m_picture;
    std::vector<Command> m_shown;  // the picture the screen shows
    bool m_checkPosted = false;
    QImage m_image;
    bool m_imageValid = false;
    int m_paintCount = 0;

    mutable std::unordered_map<std::string, double> m_widths;
    mutable double m_lineHeight = -1;
};

}  // namespace tulvex::qt
