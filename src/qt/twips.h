#pragma once

#include <cmath>

#include <QRect>
#include <QString>
#include <Qt>

#include "wizard/form_design.h"

class QLabel;
class QPushButton;
class QWidget;

// Placing the controls of the wizard's windows as they were designed.
namespace tulvex::qt {

// Designed positions and sizes are in twips, 1440 per logical inch. Qt's
// widget coordinates are device-independent pixels, which follow the screen's
// logical DPI (96 DPI: 15 twips per pixel), so the layout scales with the
// user's DPI setting just as the designed form would.
inline constexpr double TwipsPerInch = 1440.0;

// Nearest whole pixel, ties to even.
inline int TwipsToPixels(int twips, double logicalDpi) {
    return static_cast<int>(std::nearbyint(twips * logicalDpi / TwipsPerInch));
}

// A window's designed rectangles at its logical DPI.
class TwipsScale {
public:
    TwipsScale(double dpiX, double dpiY) : m_dpiX(dpiX), m_dpiY(dpiY) {}

    QRect rect(const design::TwipsRect& r) const { return rect(r.left, r.top, r.width, r.height); }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(TwipsToPixels(left, m_dpiX), TwipsToPixels(top, m_dpiY), TwipsToPixels(width, m_dpiX),
                     TwipsToPixels(height, m_dpiY));
    }

private:
    double m_dpiX;
    double m_dpiY;
};

// A label named after its control. Its caption is plain text: a "&" is shown
// as itself unless the label has a buddy, for which it marks the access key.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// A command button named after its control. Neither Enter nor Esc belongs to
// any button of the wizard's windows.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);

}  // namespace tulvex::qt
