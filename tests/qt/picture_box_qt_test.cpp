/*
 * Draws into a PictureBoxQt, through DrawProgress or its own print, and compares the resulting
 * pixels with the expected picture. Grab() returns the widget as an image whose outermost pixels
 * are the border, so box coordinate s lies at image pixel s + 1. Each test gets a fresh box of 202
 * by 17, which leaves 200 by 15 inside. The repaint test needs a shown window instead and watches
 * paintCount() while events are processed.
 */
#include "qt/picture_box_qt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWindow>

#include "progress/draw_progress.h"
#include "support/qt_test_app.h"

namespace tulvex::qt {
namespace {

using test::ProcessEventsFor;
using test::ProcessEventsUntil;

const QRgb kBar = qRgb(0, 0, 192);
const QRgb kBackground = qRgb(255, 255, 255);

// Inner pixels (without the border) whose colour matches.
template <typename Predicate>
int CountInner(const QImage& image, Predicate matches) {
    int count = 0;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (matches(image.pixel(x, y))) ++count;
    return count;
}

class PictureBoxQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A QWidget can be made only once the application object exists.
        test::EnsureQtApp();
        m_box = std::make_unique<PictureBoxQt>();
        m_box->resize(202, 17);
    }
    // In logical pixels, whatever the screen's scale.
    QImage Grab() {
        // On a screen with scale 2 the grab is 404 by 34 pixels. Fast scaling picks existing
        // pixels instead of blending them, so exact colour comparisons still hold.
        return m_box->grab()
            .toImage()
            .scaled(m_box->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<PictureBoxQt> m_box;
};

TEST_F(PictureBoxQtTest, ItsScaleIsTheInnerSizeInPixels) {
    EXPECT_EQ(m_box->scaleWidth(), 200);
    EXPECT_EQ(m_box->scaleHeight(), 15);
    EXPECT_FALSE(m_box->autoRedraw());
}

TEST_F(PictureBoxQtTest, TheBarFillsUpToItsEndAndTheBackgroundFollows) {
    DrawProgress(*m_box, 37, 0, 100, false);  // bar end 200 / 100 * 37 = 74
    const QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(202, 17));
    const QRgb border = PictureBoxQt::ToQColor(PictureBoxQt::kBorder).rgb();
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 202; ++x) {
            const bool inner = x >= 1 && x <= 200 && y >= 1 && y <= 15;
            const QRgb expected = !inner ? border : x - 1 < 74 ? kBar : kBackground;
            if (image.pixel(x, y) != expected) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << image.pixel(x, y) << ", expected "
                              << expected;
                // One report is enough; a wrong picture could otherwise give up to 3434 of them.
                return;
            }
        }
    }
}

TEST_F(PictureBoxQtTest, ClearErasesToTheBackground) {
    // Something has to be on the box first, or the clear would prove nothing.
    DrawProgress(*m_box, 80, 0, 100, true);
    DrawProgress(*m_box, 0, 0, 0, true);
    const QImage image = Grab();
    EXPECT_EQ(CountInner(image, [](QRgb p) { return p != kBackground; }), 0);
}

TEST_F(PictureBoxQtTest, ThePercentageIsWhiteOnAFullBarAndBlackBesideAnEmptyOne) {
    DrawProgress(*m_box, 100, 0, 100, true);
    QImage image = Grab();
    // The bar has neither red nor green, so pixels high in both can only be text.
    EXPECT_GT(CountInner(image, [](QRgb p) { return qRed(p) > 128 && qGreen(p) > 128; }), 0) << "no white text";
    // The bar's blue is 192 and white's is 255, so text edges blended between them stay above 128.
    EXPECT_EQ(CountInner(image, [](QRgb p) { return qBlue(p) < 128; }), 0) << "dark pixels on a full bar";

    DrawProgress(*m_box, 1, 0, 1000, true);  // 0 %: the bar ends at 0
    image = Grab();
    EXPECT_GT(CountInner(image, [](QRgb p) { return qRed(p) < 128 && qBlue(p) < 128; }), 0) << "no black text";
    // The bar's blue exceeds its red by 192, while grey edges of black text have equal parts and
    // are not counted.
    EXPECT_EQ(CountInner(image, [](QRgb p) { return qBlue(p) > qRed(p) + 64; }), 0) << "bar pixels at 0 %";
}

TEST_F(PictureBoxQtTest, PrintPutsTheTopLeftOfTheTextAtTheCurrentPosition) {
    m_box->clear();
    m_box->setCurrentX(50);
    m_box->setCurrentY(0);
    m_box->setForeColour(0);
    m_box->print("X");
    const int width = static_cast<int>(m_box->textWidth("X"));
    const int height = static_cast<int>(m_box->textHeight("X"));
    const QImage image = Grab();
    int inside = 0;
    int outside = 0;
    for (int y = 1; y <= 15; ++y) {
        for (int x = 1; x <= 200; ++x) {
            if (image.pixel(x, y) == kBackground) continue;
            const int sx = x - 1, sy = y - 1;
            // The border is already subtracted from sx and sy; one column beyond width is allowed
            // because the cast cut off any fraction of it.
            ++(sx >= 50 && sx <= 50 + width && sy < height ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(m_box->currentX(), 0) << "print goes on to the next line";
    EXPECT_EQ(m_box->currentY(), m_box->textHeight("X"));
}

TEST_F(PictureBoxQtTest, TheSamePictureAgainSchedulesNoRepaint) {
    m_box->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_box->windowHandle() && m_box->windowHandle()->isExposed(); }));
    // Lets the paints caused by showing the box finish, so that they are not counted as the
    // drawing's.
    ProcessEventsFor(50);

    int painted = m_box->paintCount();
    DrawProgress(*m_box, 50, 0, 100, true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_box->paintCount() > painted; })) << "a new value is painted";

    painted = m_box->paintCount();
    // Each drawing gets event time of its own, as Qt may merge several pending updates into one
    // paint.
    for (int i = 0; i < 3; ++i) {
        DrawProgress(*m_box, 50, 0, 100, true);
        ProcessEventsFor(20);
    }
    EXPECT_EQ(m_box->paintCount(), painted) << "the same picture was painted again";

    DrawProgress(*m_box, 51, 0, 100, true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return m_box->paintCount() > painted; })) << "a changed value is painted";

    // An emptied bar draws nothing after its clear, yet it is a change too.
    painted = m_box->paintCount();
    DrawProgress(*m_box, 0, 0, 0, true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return m_box->paintCount() > painted; })) << "an emptied bar is painted";
}

}  // namespace
}  // namespace tulvex::qt
