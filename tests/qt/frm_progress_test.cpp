/*
 * Drives the progress dialog on a live Qt application: its geometry and captions once loaded, its
 * refusal to close, its abort button, and its behaviour in front of a disabled owner. The fixture
 * builds a new form for each test and resets two pieces of process-wide state, the abort flag in
 * Module1 and the message box handler. A test that clicks the abort button first installs a
 * handler, so the question is answered in code and recorded instead of opening a modal box that
 * would block the click. The flag is then read back to see what the answer did.
 */
#include "qt/frm_progress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include <optional>
#include <vector>

#include "conversion/abort_requested.h"
#include "qt/message_box_qt.h"
#include "qt/picture_box_qt.h"
#include "qt/twips.h"
#include "support/qt_test_app.h"

namespace tulvex {
namespace {

using test::ProcessEventsUntil;

class FrmProgressTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget, so that comes ahead of the form.
    // The flag outlives any one form, hence the reset here as well as in TearDown.
    void SetUp() override {
        test::EnsureQtApp();
        Module1::SetAbortRequested(false);
        m_form = std::make_unique<frmProgress>();
    }
    void TearDown() override {
        // The handler set by Answer captures this fixture, so it must be gone before the fixture
        // is destroyed.
        qt::SetMessageBoxHandler({});
        Module1::SetAbortRequested(false);
    }

    // Turns a design rectangle in twips into pixels, using the form's own horizontal and vertical
    // DPI. A twip is 1/1440 inch, so at 96 DPI a left of 210 becomes 14 and a width of 4560
    // becomes 304.
    QRect Design(int left, int top, int width, int height) const {
        const double x = m_form->logicalDpiX(), y = m_form->logicalDpiY();
        return QRect(qt::TwipsToPixels(left, x), qt::TwipsToPixels(top, y), qt::TwipsToPixels(width, x),
                     qt::TwipsToPixels(height, y));
    }

    // Answers the abort question and records it.
    void Answer(MsgAnswer answer) {
        qt::SetMessageBoxHandler([this, answer](const MessageBoxRequest& request) {
            m_asked.push_back(request);
            return answer;
        });
    }

    std::unique_ptr<frmProgress> m_form;
    std::vector<MessageBoxRequest> m_asked;
};

TEST_F(FrmProgressTest, LoadsWithItsDesignValues) {
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->objectName(), "frmProgress");
    EXPECT_EQ(m_form->windowTitle(), "Fortschritt...");
    EXPECT_EQ(m_form->size(), Design(0, 0, 4560, 1815).size());
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize()) << "the size is fixed";
    EXPECT_EQ(m_form->font().family(), "Verdana");
    EXPECT_DOUBLE_EQ(m_form->font().pointSizeF(), 8.25);
    EXPECT_EQ(m_form->tag(), "100");

    // The rectangles hold left, top, width and height in twips and go through Design before they
    // are compared. The caption is null for the picture boxes.
    struct Control {
        const char* name;
        const char* kind;
        QRect twips;
        const char* caption;
    } controls[] = {
        {"lblCount", "QLabel", {210, 210, 1695, 225}, "Datei 1 von 100"},
        {"lblFile", "QLabel", {2100, 210, 2220, 225}, "lblFile"},
        {"picProgress1", "tulvex::qt::PictureBoxQt", {210, 630, 4215, 225}, nullptr},
        {"picProgress2", "tulvex::qt::PictureBoxQt", {210, 945, 4215, 225}, nullptr},
        {"cmdAbort", "QPushButton", {1575, 1260, 1485, 330}, "Abbrechen"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = m_form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        // className() gives the exact class with its namespace, so a base or derived class does
        // not match, whereas the qobject_casts below also accept subclasses.
        EXPECT_STREQ(widget->metaObject()->className(), c.kind);
        EXPECT_EQ(widget->geometry(), Design(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
        EXPECT_EQ(widget->font(), m_form->font());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.caption);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
    }
    EXPECT_EQ(m_form->lblCount()->objectName(), "lblCount");
    EXPECT_EQ(m_form->lblFile()->objectName(), "lblFile");
    EXPECT_EQ(m_form->picProgress1()->objectName(), "picProgress1");
    EXPECT_EQ(m_form->picProgress2()->objectName(), "picProgress2");
    EXPECT_EQ(m_form->cmdAbort()->objectName(), "cmdAbort");
}

// Compares widths because text() returns the stored string whether or not the & is drawn. A label
// that takes it as a mnemonic swallows it and measures the same as "RD.frm"; one that shows it is
// wider.
TEST_F(FrmProgressTest, AnAmpersandInAFileNameShowsAsItself) {
    QLabel* label = m_form->lblFile();
    label->setText("RD.frm");
    const int without = label->sizeHint().width();
    label->setText("R&D.frm");
    EXPECT_EQ(label->text(), "R&D.frm");
    EXPECT_GT(label->sizeHint().width(), without) << "the & is taken as a mnemonic";

    // The same measure tells a label that does take mnemonics.
    QLabel withMnemonic("R&D.frm");
    withMnemonic.setFont(label->font());
    // A QLabel treats & as a mnemonic only while it has a buddy, so this line makes the
    // counterexample work.
    withMnemonic.setBuddy(m_form->cmdAbort());
    EXPECT_EQ(withMnemonic.sizeHint().width(), without);
}

TEST_F(FrmProgressTest, HasNoCloseButtonAndIgnoresCloseAndEscape) {
    const Qt::WindowFlags flags = m_form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    m_form->showWithOwner(nullptr);
    ASSERT_TRUE(m_form->isVisible());
    // close() returns false when the form ignores the close event.
    EXPECT_FALSE(m_form->close());
    EXPECT_TRUE(m_form->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form.get(), &escape);
    // The button gets its own Escape because a key it does not handle travels up to its parent, a
    // second route to the form.
    QKeyEvent escapeOnButton(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form->cmdAbort(), &escapeOnButton);
    // Gives a hide that was queued rather than done at once time to take effect.
    test::ProcessEventsFor(20);
    EXPECT_TRUE(m_form->isVisible());
}

TEST_F(FrmProgressTest, AbortAsksAndOnlyYesSetsTheFlag) {
    // No must leave the flag at 0 and Yes must store -1, not 1. Flag and record are cleared for
    // each case, so neither result leans on the one before.
    struct Case {
        MsgAnswer answer;
        std::int16_t flag;
    } cases[] = {{MsgAnswer::No, 0}, {MsgAnswer::Yes, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Module1::SetAbortRequested(false);
        m_asked.clear();
        Answer(c.answer);
        m_form->cmdAbort()->click();
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].text, "Wirklich abbrechen?");
        EXPECT_EQ(m_asked[0].title, std::optional<std::string>("Konverierung"));
        EXPECT_EQ(m_asked[0].icon, MsgIcon::Question);
        EXPECT_EQ(m_asked[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(Module1::AbortRequested.load(), c.flag);
    }
}

TEST_F(FrmProgressTest, StaysUsableInFrontOfItsDisabledOwner) {
    QWidget owner;
    owner.setGeometry(100, 120, 640, 480);
    owner.show();
    // windowHandle() is null until the native window exists, so it is tested before isExposed().
    ASSERT_TRUE(ProcessEventsUntil([&] { return owner.windowHandle() && owner.windowHandle()->isExposed(); }));

    m_form->showWithOwner(&owner);
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_form->windowHandle() && m_form->windowHandle()->isExposed(); }));
    EXPECT_EQ(m_form->windowHandle()->transientParent(), owner.windowHandle());
    const QPoint offset = m_form->frameGeometry().center() - owner.frameGeometry().center();
    // Centres are whole pixels, so an odd size difference cannot be split evenly. An offset of (1,
    // 0) passes; (1, 1) adds up to 2 and fails.
    EXPECT_LE(offset.manhattanLength(), 1) << "not centred over its owner";

    // Disabling a widget in Qt also disables its child widgets. The form has to escape that, or
    // nobody could abort while the owner is locked.
    owner.setEnabled(false);
    EXPECT_TRUE(m_form->isEnabled());
    EXPECT_TRUE(m_form->cmdAbort()->isEnabled());
    Answer(MsgAnswer::Yes);
    m_form->cmdAbort()->click();  // a disabled button ignores the click
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(Module1::IsAbortRequested());
}

}  // namespace
}  // namespace tulvex
