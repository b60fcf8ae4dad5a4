#include "qt/picture_box_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tulvex::qt {
namespace {

// The bars ask for the widths of at most a hundred and one texts; the bound
// only guards against a caller that prints ever new texts.
constexpr std::size_t kMaxCachedWidths = 1024;

QEvent::Type CheckPictureEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

PictureBoxQt::PictureBoxQt(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_picture.reserve(4);
    m_shown.reserve(4);
}

QColor PictureBoxQt::ToQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

void PictureBoxQt::clear() {
    m_picture.clear();
    m_currentX = 0;
    m_currentY = 0;
    pictureChanged();
}

double PictureBoxQt::scaleWidth() const { return std::max(0, width() - 2 * kBorderWidth); }

double PictureBoxQt::scaleHeight() const { return std::max(0, height() - 2 * kBorderWidth); }

void PictureBoxQt::fillBox(double x1, double y1, double x2, double y2, Colour colour) {
    m_picture.push_back({Command::Kind::Fill, x1, y1, x2, y2, colour, {}});
    pictureChanged();
}

double PictureBoxQt::textWidth(const std::string& text) const {
    if (const auto it = m_widths.find(text); it != m_widths.end()) return it->second;
    if (m_widths.size() >= kMaxCachedWidths) m_widths.clear();
    const double width = QFontMetricsF(font()).horizontalAdvance(QString::fromUtf8(text));
    m_widths.emplace(text, width);
    return width;
}

double PictureBoxQt::textHeight(const std::string& text) const {
    if (m_lineHeight < 0) m_lineHeight = QFontMetricsF(font()).height();
    return m_lineHeight * static_cast<double>(1 + std::count(text.begin(), text.end(), '\n'));
}

void PictureBoxQt::print(const std::string& text) {
    m_picture.push_back({Command::Kind::Text, m_currentX, m_currentY, 0, 0, m_foreColour, text});
    m_currentY += textHeight(text);
    m_currentX = 0;
    pictureChanged();
}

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
    if (m_picture != m_shown) update();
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
        m_widths.clear();
        m_lineHeight = -1;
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
        for (const Command& c : m_picture) {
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
    if (!m_imageValid || m_picture != m_shown || m_image.size() != size) {
        renderImage();
        m_shown = m_picture;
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
