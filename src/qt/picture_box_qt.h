#pragma once

#include <QImage>
#include <QWidget>

#include <string>

#include "progress/recorded_picture.h"

namespace tulvex::qt {

// A picture box on a QWidget: a thin border around an inner area whose scale
// is its size in pixels. The recorded picture is rendered into an image only
// when the widget paints, and a picture that equals the one on screen
// schedules no repaint at all.
class PictureBoxQt : public QWidget, public RecordedPicture {
    Q_OBJECT

public:
    explicit PictureBoxQt(QWidget* parent = nullptr);

    static constexpr Colour kBackground = 0x00FFFFFF;
    static constexpr Colour kBorder = 0x00A0A0A0;
    static constexpr int kBorderWidth = 1;

    double scaleWidth() const override;
    double scaleHeight() const override;

    // How often the widget has painted itself; lets tests see that an
    // unchanged picture costs no repaint.
    int paintCount() const { return m_paintCount; }

    static QColor ToQColor(Colour colour);

protected:
    double measureTextWidth(const std::string& text) const override;
    double measureLineHeight() const override;
    void pictureChanged() override;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void checkPicture();
    void renderImage();

    bool m_checkPosted = false;
    QImage m_image;
    bool m_imageValid = false;
    int m_paintCount = 0;
};

}  // namespace tulvex::qt
