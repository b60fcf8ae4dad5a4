#include "qt/picture_box_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tulvex::qt {
namespace {

QEvent::Type CheckPictureEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

PictureBoxQt::PictureBoxQt(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

QColor PictureBoxQt::ToQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

double PictureBoxQt::scaleWidth() const { return std::max(0, width() - 2 * kBorderWidth); }

double PictureBoxQt::scaleHeight() const { return std::max(0, height() - 2 * kBorderWidth); }

double PictureBoxQt::measureTextWidth(const std::string& text) const {
    return QFontMetricsF(font()).horizontalAdvance(QString::fromUtf8(text));
}

double PictureBoxQt::measureLineHeight() const { return QFontMetricsF(font()).height(); }

// Whether the picture really changed is decided only once the caller has
// finished drawing it, when events are next handled: between a clear and
// the last command the picture passes through states that differ from the
// shown one even when the end result is the same. One posted check per
// round of events costs far less than a repaint per drawing.
void PictureBoxQt::pictureChanged() {
    if (m_checkPosted) return;
    m_checkPosted = true;
    QCoreApplication::postEvent(this, new QEvent(CheckPictureEvent()));
}

void PictureBoxQt::checkPicture() {
    m_checkPosted = false;
    if (differsFromShown()) update();
}

bool PictureBoxQt::event(QEvent* event) {
    if (event->type() == CheckPictureEvent()) {
        checkPicture();
        return true;
    }
    return QWidget::event(event);
}

void PictureBoxQt::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        forgetMeasures();
        m_imageValid = false;
        update();
    }
    QWidget::changeEvent(event);
}

void PictureBoxQt::renderImage() {
    // In device pixels, so that the text stays sharp on a high-DPI screen.
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(scaleWidth(), scaleHeight()) * ratio).toSize();
    if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(ToQColor(kBackground));
    if (!m_image.isNull()) {
        QPainter painter(&m_image);
        painter.setFont(font());
        const double ascent = QFontMetricsF(font()).ascent();
        for (const Command& c : picture()) {
            if (c.kind == Command::Kind::Fill) {
                painter.fillRect(QRectF(QPointF(c.x1, c.y1), QPointF(c.x2, c.y2)).normalized(), ToQColor(c.colour));
            } else {
                painter.setPen(ToQColor(c.colour));
                painter.drawText(QPointF(c.x1, c.y1 + ascent), QString::fromUtf8(c.text));
            }
        }
    }
    m_imageValid = true;
}

void PictureBoxQt::paintEvent(QPaintEvent*) {
    const QSize size = (QSizeF(scaleWidth(), scaleHeight()) * devicePixelRatioF()).toSize();
    if (!m_imageValid || differsFromShown() || m_image.size() != size) {
        renderImage();
        markShown();
    }
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(kBorder));
    const QRect all = rect();
    painter.drawRect(all);
    painter.drawImage(QPoint(kBorderWidth, kBorderWidth), m_image);
    ++m_paintCount;
}

}  // namespace tulvex::qt
