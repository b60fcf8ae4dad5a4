/*
 * Drives the main window of the wizard through its widgets, with clicks, key strokes and scripted
 * dialogs, and checks what it shows against what its accessors and state report. The fixture
 * Form1Test supplies the window, a temporary folder and recorded message boxes and dialog
 * requests. A typical test writes a project file with project(), opens it with choose(), acts on
 * controls and compares entries(), ticks() and enabled(). Key strokes go to the focused widget, so
 * tests that type call ShowActive() first. Anything a modal window or dialog must answer has to be
 * installed before the click that opens it, because that click returns only once it is answered.
 */
#include "qt/form1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "form1_fixture.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "qt/open_dialog.h"
#include "qt/twips.h"
#include "support/corpus.h"
#include "support/qt_test_app.h"
#include "support/temp_folder.h"
#include "support/unreadable_project_cases.h"
#include "wizard/type_ahead.h"

namespace tulvex {
namespace {

using test::Entries;
using test::Form1Test;
using test::Pointer;
using test::ProcessEventsUntil;
using test::ShowActive;
using test::TempFolder;

// The single entry the list holds when the project has no members. entries() returns it like a
// member, so tests tell the two apart by the disabled buttons.
const std::string Placeholder = "(keine Dateien vorhanden)";

// One inch has 1440 twips, so a length in pixels is twips * dpi / 1440, rounded to the nearest
// integer: 9045 * 96 / 1440 = 603, and 105 * 120 / 1440 = 8.75 gives 9. The case of 5 twips at 144
// DPI tells rounding to even from rounding halves up, which would give 1 instead of 0; the case of
// 15 twips, 1.5 to 2, rules out truncation.
TEST(TwipsToPixels, FollowsTheLogicalDpi) {
    const struct {
        int twips;
        double dpi;
        int pixels;
    } cases[] = {
        {9045, 96, 603},   {7485, 96, 499}, {15, 96, 1}, {0, 96, 0}, {105, 120, 9},  // 8.75
        {10, 144, 1},                                                                // 1.0
        {5, 144, 0},                                                                 // 0.5: ties to even
        {15, 144, 2},                                                                // 1.5: ties to even
        {9045, 192, 1206},
    };
    for (const auto& c : cases) {
        // Puts the inputs into the failure message, since all rows share the one EXPECT_EQ below.
        SCOPED_TRACE(std::to_string(c.twips) + " twips at " + std::to_string(c.dpi));
        EXPECT_EQ(qt::TwipsToPixels(c.twips, c.dpi), c.pixels);
    }
}

// Every control with its kind, place, size, caption, font and start settings.
TEST_F(Form1Test, ControlsMatchTheirDesign) {
    // The expected geometry is computed with the DPI of the screen the window is on.
    const double dpiX = m_form->screen()->logicalDotsPerInchX();
    const double dpiY = m_form->screen()->logicalDotsPerInchY();
    // Qt's offscreen platform has 96 DPI, where 15 twips make one pixel.
    EXPECT_EQ(dpiX, 96.0);
    EXPECT_EQ(dpiY, 96.0);
    // Converts each of the four values by itself, horizontal ones with dpiX and vertical ones with
    // dpiY, so position and size are rounded independently. At 96 DPI cmdOpen (8505, 1260, 330,
    // 300) becomes 567, 84, 22, 20.
    auto px = [&](int l, int t, int w, int h) {
        return QRect(qt::TwipsToPixels(l, dpiX), qt::TwipsToPixels(t, dpiY), qt::TwipsToPixels(w, dpiX),
                     qt::TwipsToPixels(h, dpiY));
    };

    using Check = std::function<void(QWidget*)>;
    // A label that does not fill its own background lets its parent show through, such as the
    // white of picTop behind Label2.
    const Check transparent = [](QWidget* w) { EXPECT_FALSE(w->autoFillBackground()); };
    // Qt turns autoDefault on for push buttons inside a QDialog, and such a button can be clicked
    // by Enter pressed elsewhere. Both properties must be off for Enter in the text box to start
    // nothing. Rows that use this check must be QPushButtons, since the cast result is used
    // directly.
    const Check noDefault = [](QWidget* w) {
        auto* b = qobject_cast<QPushButton*>(w);
        EXPECT_FALSE(b->autoDefault());
        EXPECT_FALSE(b->isDefault());
    };
    // One row per control, with lengths in twips and positions relative to the named parent, so
    // Image1 at 105, 105 is measured from the corner of picTop. The loop calls settings without
    // testing it, so a new row must supply a function: calling an empty std::function throws.
    const struct {
        const char* name;
        const char* parent;
        const QMetaObject* kind;
        int left, top, width, height;
        const char* caption;  // nullptr: no caption to compare
        double pointSize;
        bool bold;
        bool enabled;
        Check settings;
    } controls[] = {
        {"picTop", "Form1", &QWidget::staticMetaObject, 0, 0, 9045, 1065, nullptr, 8.25, false, true,
         [](QWidget* w) {
             EXPECT_TRUE(w->autoFillBackground());
             EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white));
             EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
         }},
        {"Image1", "picTop", &QLabel::staticMetaObject, 105, 105, 915, 825, nullptr, 8.25, false, true,
         [](QWidget* w) {
             const QPixmap picture = qobject_cast<QLabel*>(w)->pixmap();
             // The picture fills Image1 exactly: 915 / 15 = 61 and 825 / 15 = 55 pixels.
             EXPECT_EQ(picture.size(), QSize(61, 55));
             EXPECT_FALSE(w->autoFillBackground());
         }},
        {"Label2", "picTop", &QLabel::staticMetaObject, 1155, 105, 7785, 330, "Tulvex 2.0 Upgrade-Wizard", 9.75, true,
         true, transparent},
        {"Label3", "picTop", &QLabel::staticMetaObject, 1365, 420, 7575, 540,
         "Dieser Assistent ersetzt Tulvex 1.0 durch die neue Version 2.0 in allen Modulen des ausgewählten "
         "VB-Projekts.",
         8.25, false, true,
         [](QWidget* w) {
             EXPECT_TRUE(qobject_cast<QLabel*>(w)->wordWrap());
             EXPECT_FALSE(w->autoFillBackground());
         }},
        {"Label1_0", "Form1", &QLabel::staticMetaObject, 210, 1290, 1170, 225, "&Projektdatei:", 8.25, false, true,
         transparent},
        {"txtProject", "Form1", &QLineEdit::staticMetaObject, 1890, 1260, 6600, 285, "", 8.25, false, true,
         [](QWidget* w) { EXPECT_TRUE(qobject_cast<QLineEdit*>(w)->isReadOnly()); }},
        {"cmdOpen", "Form1", &QPushButton::staticMetaObject, 8505, 1260, 330, 300, "", 8.25, false, true,
         [&](QWidget* w) {
             // The caption is empty, so the icon is all the button shows. QIcon::pixmap() may
             // return less than the size asked for, hence the check on the size of the result and
             // not just on iconSize().
             auto* b = qobject_cast<QPushButton*>(w);
             EXPECT_EQ(b->iconSize(), QSize(16, 16));
             EXPECT_EQ(b->icon().pixmap(QSize(16, 16)).size(), QSize(16, 16));
             noDefault(w);
         }},
        {"List1", "Form1", &QListWidget::staticMetaObject, 1890, 1680, 6945, 2985, nullptr, 8.25, false, true,
         [](QWidget* w) { EXPECT_EQ(qobject_cast<QListWidget*>(w)->count(), 0); }},
        {"cmdAll", "Form1", &QPushButton::staticMetaObject, 210, 4305, 1590, 330, "Alle Dateien", 8.25, false, false,
         noDefault},
        {"cmdPreview", "Form1", &QPushButton::staticMetaObject, 210, 6930, 1590, 330, "&Vorschau…", 8.25, false, false,
         noDefault},
        {"Label1_1", "Form1", &QLabel::staticMetaObject, 315, 4935, 1170, 225, "&Einstellungen:", 8.25, false, true,
         transparent},
        {"chkBackup", "Form1", &QCheckBox::staticMetaObject, 2100, 4935, 6840, 225,
         "Kopie der Originaldateien im Ordner \"_Backup\" erstellen", 8.25, false, true,
         [](QWidget* w) { EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isChecked()); }},
        {"cmdRestore", "Form1", &QPushButton::staticMetaObject, 3570, 6930, 1800, 330, "&Wiederherstellen…", 8.25,
         false, false, noDefault},
        {"cmdStart", "Form1", &QPushButton::staticMetaObject, 5565, 6930, 1590, 330, "&Starten", 8.25, false, false,
         noDefault},
        {"cmdExit", "Form1", &QPushButton::staticMetaObject, 7350, 6930, 1590, 330, "&Beenden", 8.25, false, true,
         noDefault},
    };

    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        // findChild() searches the whole tree below the window, so it also finds the children of
        // picTop; the parent is checked separately below. Without a widget nothing further can be
        // tested, hence the ASSERT.
        QWidget* w = m_form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // inherits() also accepts a class derived from the expected kind, so a control may be a
        // specialised subclass.
        EXPECT_TRUE(w->inherits(c.kind->className())) << w->metaObject()->className();
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.parent);
        EXPECT_EQ(w->geometry(), px(c.left, c.top, c.width, c.height));
        // Null skips the comparison, while an empty caption is compared and demands an empty text.
        if (c.caption) {
            QString caption;
            // A widget is at most one of these three kinds, so at most one cast succeeds. text()
            // keeps the "&" that marks the access key, and the captions in the table therefore
            // contain it too.
            if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
            if (auto* edit = qobject_cast<QLineEdit*>(w)) caption = edit->text();
            EXPECT_EQ(caption.toStdString(), c.caption);
        }
        // The requested font; the system may substitute a near one for drawing.
        EXPECT_EQ(w->font().family(), QStringLiteral("Verdana"));
        // Exact comparison works because 8.25 and 9.75 are multiples of a quarter and have exact
        // binary values.
        EXPECT_EQ(w->font().pointSizeF(), c.pointSize);
        EXPECT_EQ(w->font().weight(), c.bold ? QFont::Bold : QFont::Normal);
        EXPECT_EQ(w->isEnabled(), c.enabled);
        // Runs the checks that only this kind of control has; the trace above names the control if
        // one fails.
        c.settings(w);
    }

    // The window itself: caption, client size fixed, no maximise, the icon.
    EXPECT_EQ(m_form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Tulvex 2.0 - Upgrade-Wizard"));
    // 9045 by 7485 twips are 603 by 499 pixels at 96 DPI. Equal minimum and maximum sizes are what
    // keeps the window from being resized.
    const QSize client = px(0, 0, 9045, 7485).size();
    EXPECT_EQ(m_form->size(), client);
    EXPECT_EQ(m_form->minimumSize(), client);
    EXPECT_EQ(m_form->maximumSize(), client);
    EXPECT_FALSE(m_form->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QList<QSize> iconSizes = m_form->windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
    // Before a project is chosen there is no folder, not even the current one.
    EXPECT_EQ(m_form->projectFolder(), "");
}

// Tab must visit the enabled controls in order and wrap round. Each forward walk has one step more
// than there are other stops, so it ends on txtProject again; this proves the wrap and gives the
// next walk the same starting point.
TEST_F(Form1Test, FocusOrderSkipsLabelsAndDisabledControls) {
    // Qt reports a focus widget only for the active window, so without this the key strokes would
    // have no receiver.
    ShowActive(*m_form);
    ASSERT_EQ(QApplication::activeWindow(), m_form.get());
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("txtProject"));

    // Asks for the focus widget anew at every step because the key just sent has moved it. Qt
    // delivers Shift+Tab as Key_Backtab with the shift modifier, so going backwards needs both.
    auto walk = [&](int steps, bool backwards) {
        std::vector<std::string> names;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            names.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        return names;
    };
    // At start cmdAll and cmdStart are disabled.
    EXPECT_EQ(walk(5, false), Entries({"cmdOpen", "List1", "chkBackup", "cmdExit", "txtProject"}));

    // Reading a project with a member enables cmdAll and cmdStart, which adds two stops to the
    // order; the focus itself must stay where it was.
    choose(project("Demo.vbp", "Form=Main.frm\r\n"));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("txtProject"));
    EXPECT_EQ(walk(7, false),
              Entries({"cmdOpen", "List1", "cmdAll", "chkBackup", "cmdStart", "cmdExit", "txtProject"}));
    // Starts from txtProject, so the first step back wraps to the last control, cmdExit.
    EXPECT_EQ(walk(3, true), Entries({"cmdExit", "cmdStart", "chkBackup"}));
}

// With every control enabled the focus walks the window's own controls in
// their order and the bottom row from left to right.
TEST_F(Form1Test, FocusOrderWalksTheBottomRowLeftToRight) {
    ShowActive(*m_form);
    const std::string original = "Attribute VB_Name = \"Main\"\r\nSub S(): Tulvex.PopUp 1: End Sub\r\n";
    // The traces of an earlier run must lie in the folder before the project is chosen, because
    // this test relies on reading it to enable cmdRestore and does not recount afterwards.
    leaveARunOfMain(original, "Attribute VB_Name = \"Main\"\r\nSub S(): Tulvex2.PopUp 1: End Sub\r\n");
    choose(project("Demo.vbp", "Form=Main.frm\r\n"));
    // With a current entry in the list cmdPreview is expected to be enabled. The two ASSERTs that
    // follow guard the walk: a disabled button would be skipped and the nine names would shift.
    control<QListWidget>("List1")->setCurrentRow(0);
    ASSERT_TRUE(control<QPushButton>("cmdPreview")->isEnabled());
    ASSERT_TRUE(control<QPushButton>("cmdRestore")->isEnabled());
    control<QLineEdit>("txtProject")->setFocus();
    Entries names;
    // Eight other controls can take the focus, and the ninth step returns to txtProject.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(names, Entries({"cmdOpen", "List1", "cmdAll", "chkBackup", "cmdPreview", "cmdRestore", "cmdStart",
                              "cmdExit", "txtProject"}));
}

// A control that loses its enabled state while it has the focus hands the
// focus on to the next enabled control of the order.
TEST_F(Form1Test, FocusLeavesAControlThatBecomesDisabled) {
    ShowActive(*m_form);
    const std::string original = "Attribute VB_Name = \"Main\"\r\nSub S(): Tulvex.PopUp 1: End Sub\r\n";
    leaveARunOfMain(original, "Attribute VB_Name = \"Main\"\r\nSub S(): Tulvex2.PopUp 1: End Sub\r\n");
    choose(project("Demo.vbp", "Form=Main.frm\r\n"));
    auto* cmdRestore = control<QPushButton>("cmdRestore");
    ASSERT_TRUE(cmdRestore->isEnabled());
    // The restore button disables itself when nothing is left to restore.
    m_form->setRestoreHandler([&] {
        // With the original text back in place the member no longer differs from its copy, so the
        // recount finds nothing to restore and disables the button. This happens inside the
        // button's own click handler, while it still has the focus.
        m_folder.write("Main.frm", original);
        m_form->state().recountRestorable();
    });
    cmdRestore->setFocus();
    // The space bar clicks the focused button, which runs the handler set above.
    QTest::keyClick(cmdRestore, Qt::Key_Space);
    EXPECT_FALSE(cmdRestore->isEnabled());
    // cmdStart is the enabled control after cmdRestore in the focus order. If the focus were
    // simply lost, the Tab sent next would have no widget to start from.
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>("cmdStart"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>("cmdExit")) << "Tab still moves the focus";
}

// Access keys act in two ways here: those of labels move the focus to the neighbouring control,
// those of buttons click. Both must have no effect while the target is disabled. The clicks arrive
// with a delay, so the test waits before it claims that nothing happened and polls where a click
// is expected.
TEST_F(Form1Test, AccessKeysWorkOnlyOnEnabledTargets) {
    int starts = 0;
    m_form->setStartHandler([&] { ++starts; });
    ShowActive(*m_form);
    auto* txtProject = control<QLineEdit>("txtProject");
    auto* chkBackup = control<QCheckBox>("chkBackup");
    auto* cmdExit = control<QPushButton>("cmdExit");
    // Sends the key to whichever control has the focus at that moment, as a user's key stroke
    // would arrive.
    auto alt = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };

    // Alt+P and Alt+E only move the focus to the control after their label.
    // A label clicks a button buddy a moment after the key, so the check box
    // must still hold its state well after such a delayed click.
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "chkBackup ticked" : "chkBackup clear");
        // Both start states are tried, so a click that merely sets the box is caught as well as
        // one that toggles it.
        chkBackup->setChecked(ticked);
        // Takes the focus away from txtProject, so that Alt+P has to move it there.
        cmdExit->setFocus();
        alt(Qt::Key_P);
        EXPECT_EQ(QApplication::focusWidget(), txtProject);
        alt(Qt::Key_E);
        // The result is false when the condition has not come true within 600 ms, so here the
        // timeout is the expected outcome.
        EXPECT_FALSE(ProcessEventsUntil([&] { return chkBackup->isChecked() != ticked; }, 600))
            << "the access key of the label toggled the check box";
        EXPECT_EQ(QApplication::focusWidget(), chkBackup);
    }
    chkBackup->setChecked(true);
    // A disabled target does not take the focus.
    txtProject->setFocus();
    // The box is disabled while the focus is elsewhere, so the focus can only stay in txtProject
    // if Alt+E is ignored.
    chkBackup->setEnabled(false);
    alt(Qt::Key_E);
    EXPECT_EQ(QApplication::focusWidget(), txtProject);
    chkBackup->setEnabled(true);

    // Alt+S does nothing while cmdStart is disabled; neither do Enter and Esc.
    alt(Qt::Key_S);
    txtProject->setFocus();
    QTest::keyClick(txtProject, Qt::Key_Return);
    QTest::keyClick(txtProject, Qt::Key_Escape);
    // Leaves time for a delayed click to arrive; checking the counter at once could pass before an
    // unwanted start was delivered.
    QTest::qWait(300);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(m_form->isVisible());

    choose(project("Demo.vbp", "Form=Main.frm\r\n"));
    alt(Qt::Key_S);
    // The access key clicks the button only while events are processed, so the counter has to be
    // awaited.
    EXPECT_TRUE(ProcessEventsUntil([&] { return starts == 1; }));

    // During a run the window is disabled and refuses to close: Alt+B does nothing.
    m_form->setRunActive(true);
    // A run has two separate locks: this one keeps input from the controls, while
    // setRunActive(true) makes the window refuse to close.
    m_form->setEnabled(false);
    alt(Qt::Key_B);
    QTest::qWait(300);
    EXPECT_TRUE(m_form->isVisible());
    m_form->setEnabled(true);
    m_form->setRunActive(false);
    // Disabling the window can take the focus from its controls, so it is activated again before
    // the next key is sent to the focused widget.
    ShowActive(*m_form);
    alt(Qt::Key_B);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !m_form->isVisible(); }));
    // Still one: neither the keys sent during the run nor Alt+B started another.
    EXPECT_EQ(starts, 1);
}

// cmdRestore follows the backups a restore would write back: off without
// any, on once a run made them; in the focus order after chkBackup; Alt+W
// clicks it only while it is enabled.
TEST_F(Form1Test, RestoreButtonFollowsTheBackups) {
    int restores = 0;
    m_form->setRestoreHandler([&] { ++restores; });
    ShowActive(*m_form);
    auto* cmdRestore = control<QPushButton>("cmdRestore");
    auto alt = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };

    const std::string original = "Attribute VB_Name = \"Main\"\r\nSub S(): Tulvex.PopUp 1: End Sub\r\n";
    // Only the member itself exists here, without any copy, so there is nothing to restore.
    m_folder.write("Main.frm", original);
    choose(project("Demo.vbp", "Form=Main.frm\r\n"));
    EXPECT_FALSE(cmdRestore->isEnabled());
    alt(Qt::Key_W);
    QTest::qWait(300);
    EXPECT_EQ(restores, 0);

    // What a run leaves: the converted member, its copy and the record of it.
    const std::string converted = "Attribute VB_Name = \"Main\"\r\nSub S(): Tulvex2.PopUp 1: End Sub\r\n";
    leaveARunOfMain(original, converted);
    // The copy appeared after the project was read, and the window is not told about files that
    // change on disk. The button follows only after this recount.
    m_form->state().recountRestorable();
    EXPECT_TRUE(cmdRestore->isEnabled());
    control<QCheckBox>("chkBackup")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cmdRestore);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>("cmdStart"));
    alt(Qt::Key_W);
    EXPECT_TRUE(ProcessEventsUntil([&] { return restores == 1; }));

    // Reading a project without copies disables it again.
    choose(project("Other.vbp", "Form=Other.frm\r\n"));
    // The copy of Main.frm still lies in the same folder, but Main.frm is not a member of
    // Other.vbp. The button thus depends on the members of the project shown, not on the mere
    // presence of copies.
    EXPECT_FALSE(cmdRestore->isEnabled());
}

TEST_F(Form1Test, MembersAreListedSortedWithoutTicks) {
    // Only the file after the semicolon is listed for Module and Class lines, and Type=Exe is no
    // member. The order in the file differs from the sorted one, and mixed case shows that it is
    // ignored: a plain byte order would put alpha.bas last.
    const auto file = project("Demo.vbp", "Type=Exe\r\nForm=Zeta.frm\r\nModule=A; alpha.bas\r\nClass=B; Beta.cls\r\n");
    choose(file);

    // The dialog is asked for a project file.
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].title, QStringLiteral("Projektdatei auswählen"));
    EXPECT_EQ(m_dialogs[0].nameFilters,
              QStringList({QStringLiteral("Projektdatei (*.vbp)"), QStringLiteral("Projektgruppe (*.vbg)")}));
    // Filters are counted from 0, so the dialog opens with the *.vbp filter.
    EXPECT_EQ(m_dialogs[0].selectedFilter, 0);
    // No project yet, nor a folder the dialog showed before: the current one.
    EXPECT_EQ(QDir(m_dialogs[0].initialFolder).canonicalPath(), QDir::current().canonicalPath());

    EXPECT_EQ(entries(), Entries({"alpha.bas", "Beta.cls", "Zeta.frm"}));
    // What the list widget draws must agree with the entries the logic uses.
    EXPECT_EQ(shownTexts(), entries());
    EXPECT_EQ(ticks(), std::vector<bool>(3, false));
    EXPECT_EQ(m_form->tickedCount(), 0);
    EXPECT_EQ(enabled(), (Enabled{true, true, true}));

    // The text box shows the native path; the logic works on the internal one.
    EXPECT_EQ(control<QLineEdit>("txtProject")->text().toStdString(), file.string());
    // The internal form separates folders with a backslash on every platform, and the folder keeps
    // its trailing one.
    EXPECT_EQ(m_form->projectPath(), m_folder.internal("Demo.vbp"));
    EXPECT_EQ(m_form->projectFolder(), m_folder.internal());
    EXPECT_EQ(m_form->projectFolder().back(), '\\');
    EXPECT_TRUE(m_boxes.empty());
    // No override pointer is left once reading has finished.
    EXPECT_EQ(Pointer(), std::nullopt);
}

// The list folds every letter of the code page, as the console tool's --list.
TEST_F(Form1Test, MembersAreSortedRegardlessOfCaseForEveryLetter) {
    // The escapes are single bytes of the Windows code page, as a project file holds them. The
    // literals are split after each one because a hex escape takes in every hex digit that
    // follows: "\x8Ab" would be read as one larger number.
    choose(project("Demo.vbp",
                   "Form=\xDC"
                   "bersicht.frm\r\nForm=\xFC"
                   "ber.frm\r\nForm=\xE4"
                   "b.frm\r\n"
                   "Form=Zoo.frm\r\nForm=\x8A"
                   "b.frm\r\nForm=\x9A"
                   "a.frm\r\n"));
    // With case folded, the first letters sort as z (7A), š (9A), ä (E4), ü (FC). Raw bytes would
    // put Šb.frm (8A) before ša.frm (9A) and Übersicht.frm (DC) before äb.frm (E4). In the last
    // pair the dot sorts before the "s", so über.frm comes first.
    const Entries expected = {"Zoo.frm", "ša.frm", "Šb.frm", "äb.frm", "über.frm", "Übersicht.frm"};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(shownTexts(), expected);
}

TEST_F(Form1Test, DuplicateAndEmptyEntriesCount) {
    // A member line without a file name is still an entry, with empty text that sorts first. A
    // project with just one such line therefore shows no placeholder and has its buttons enabled.
    // Blanks after the equals sign are trimmed, and lines may end in a bare line feed.
    const struct {
        const char* name;
        std::string content;
        Entries entries;
    } cases[] = {
        // Equal texts stay in file order, whatever their case.
        {"duplicates",
         "Form=Same.frm\r\nForm=same.frm\r\nClass=C; Same.frm\r\nForm=a.frm\r\n",
         {"a.frm", "Same.frm", "same.frm", "Same.frm"}},
        {"empty entry only", "Form=\r\n", {""}},
        {"empty entry among others", "Form=b.frm\nForm=   \nForm=a.frm\n", {"", "a.frm", "b.frm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(project(std::string(c.name) + ".vbp", c.content));
        EXPECT_EQ(entries(), c.entries);
        // Expected for the lone empty entry too, because what counts is the number of entries and
        // not their text.
        EXPECT_EQ(enabled(), (Enabled{true, true, true}));
    }
}

TEST_F(Form1Test, PlaceholderComesAndGoes) {
    // The steps run in order on one window, so each checks the change from the list before it.
    // Keys are case-sensitive and limited to the member kinds: neither PropertyPage=P.pag nor the
    // lower-case form=x.frm makes an entry.
    const struct {
        const char* name;
        std::string content;
        Entries entries;
        Enabled enabled;
    } steps[] = {
        {"empty file", "", {Placeholder}, {false, false, false}},
        {"members", "Form=Main.frm\r\n", {"Main.frm"}, {true, true, true}},
        {"no member lines", "Type=Exe\r\nPropertyPage=P.pag\r\nform=x.frm\r\n", {Placeholder}, {false, false, false}},
        {"members again", "Module=M; m.bas\r\n", {"m.bas"}, {true, true, true}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        choose(project(std::string(s.name) + ".vbp", s.content));
        EXPECT_EQ(entries(), s.entries);
        EXPECT_EQ(shownTexts(), s.entries);
        EXPECT_EQ(enabled(), s.enabled);
        // The placeholder never counts as a ticked entry.
        EXPECT_EQ(m_form->tickedCount(), 0);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Form1Test, AllFilesTicksEveryEntryUnderTheHourglass) {
    m_form->show();
    choose(project("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\nForm=c.frm\r\nForm=d.frm\r\n"));
    // Two of the four entries are ticked beforehand, so a button that inverted the ticks would
    // leave these two clear.
    m_form->setTicked(1, true);
    m_form->setTicked(3, true);
    std::vector<std::optional<Qt::CursorShape>> pointerWhileTicking;
    // Connected only after the ticks set above, so that it records just the changes made by
    // cmdAll. itemChanged is emitted from within the change, which is the moment at which the
    // hourglass has to be up.
    QObject::connect(control<QListWidget>("List1"), &QListWidget::itemChanged,
                     [&](QListWidgetItem*) { pointerWhileTicking.push_back(Pointer()); });

    control<QPushButton>("cmdAll")->click();
    EXPECT_EQ(ticks(), std::vector<bool>(4, true));
    EXPECT_EQ(m_form->tickedCount(), 4);
    // Without this the loop below would pass even if no change had been signalled.
    ASSERT_FALSE(pointerWhileTicking.empty());
    for (const auto& pointer : pointerWhileTicking) EXPECT_EQ(pointer, Qt::WaitCursor);
    EXPECT_EQ(Pointer(), std::nullopt);
    // The list is shown and paints again once every entry is ticked.
    EXPECT_TRUE(control<QListWidget>("List1")->isVisible());
    EXPECT_TRUE(control<QListWidget>("List1")->updatesEnabled());
}

TEST_F(Form1Test, ReadingAProjectClearsTheTicksButKeepsTheBackupOption) {
    // Both projects have the same member names, so ticks carried over by name or by index would
    // show up after the second is read.
    const auto first = project("First.vbp", "Form=X.frm\r\nForm=Y.frm\r\n");
    const auto second = project("Second.vbp", "Form=X.frm\r\nForm=Y.frm\r\n");
    choose(first);
    control<QPushButton>("cmdAll")->click();
    // Clear is not the start setting of the box, so a reset to the default would be noticed.
    m_form->setBackupChecked(false);

    choose(second);
    EXPECT_EQ(entries(), Entries({"X.frm", "Y.frm"}));
    EXPECT_EQ(ticks(), std::vector<bool>(2, false));
    EXPECT_FALSE(m_form->backupChecked());
    EXPECT_FALSE(control<QCheckBox>("chkBackup")->isChecked());

    // Choosing the project that is already shown reads it again, as it is now.
    m_form->setTicked(0, true);
    // Rewrites the file under the path that is already shown. W.frm sorts first and takes index 0,
    // which was ticked just before, so a tick kept by index would land on it.
    m_folder.write("Second.vbp", "Form=X.frm\r\nForm=Y.frm\r\nForm=W.frm\r\n");
    choose(second);
    EXPECT_EQ(entries(), Entries({"W.frm", "X.frm", "Y.frm"}));
    EXPECT_EQ(ticks(), std::vector<bool>(3, false));
}

// Typed letters go to the entry whose text begins with them, the letters
// typed in quick succession making one search; the space bar still ticks.
TEST_F(Form1Test, TypingInTheListGoesToTheEntryBeginningWithIt) {
    ShowActive(*m_form);
    choose(project("Demo.vbp",
                   "Form=frmMain.frm\r\nModule=A; mod_text.bas\r\nModule=B; modMenu.bas\r\n"
                   "Module=C; Module\\modDaten.bas\r\nClass=T; TaskBase.cls\r\n"));
    auto* list = control<QListWidget>("List1");
    list->setFocus();
    // The steps depend on each other through the current row and the pause. MODM shows that case
    // is ignored, and module finds an entry by the folder its text begins with. The last m, typed
    // on Module\modDaten.bas, leads back to mod_text.bas, the first entry with that letter.
    const struct {
        const char* typed;
        std::string expected;
    } steps[] = {
        {"mod_text", "mod_text.bas"},       {"t", "TaskBase.cls"}, {"MODM", "modMenu.bas"},
        {"module", "Module\\modDaten.bas"}, {"m", "mod_text.bas"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        // Waits longer than the pause that ends a search. Otherwise the "t" of the second step
        // would extend "mod_text" and match nothing.
        QTest::qWait(static_cast<int>(TypeAhead::kPauseMs) + 100);
        QTest::keyClicks(list, QString::fromLatin1(step.typed));
        // Without a current entry the row is -1, for which entryText() throws.
        ASSERT_GE(list->currentRow(), 0);
        EXPECT_EQ(m_form->entryText(list->currentRow()), step.expected);
        // The selection kept in the state follows the row that typing has made current.
        EXPECT_EQ(m_form->state().selectedIndex(), list->currentRow());
    }
    // Sent right after the last letter, while that search is still open: the space bar has to tick
    // the entry and not become part of the search text.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(m_form->isTicked(list->currentRow()));
    EXPECT_EQ(m_form->tickedCount(), 1);
}

TEST_F(Form1Test, CancelInTheDialogLeavesEverything) {
    const auto file = project("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\n");
    choose(file);
    // A tick and a cleared backup option differ from what reading a project leaves or what the
    // window starts with, so any reset caused by the cancelled dialog would show.
    m_form->setTicked(1, true);
    m_form->setBackupChecked(false);
    const auto folder = m_form->projectFolder();
    // The focus is put on another control first, so that finding it in txtProject at the end
    // proves the move.
    control<QPushButton>("cmdExit")->setFocus();
    ShowActive(*m_form);

    cancelDialog();
    // One request comes from choose() and one from the cancelled dialog.
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(control<QLineEdit>("txtProject")->text().toStdString(), file.string());
    EXPECT_EQ(m_form->projectFolder(), folder);
    EXPECT_EQ(entries(), Entries({"a.frm", "b.frm"}));
    EXPECT_EQ(ticks(), std::vector<bool>({false, true}));
    EXPECT_FALSE(m_form->backupChecked());
    EXPECT_EQ(enabled(), (Enabled{true, true, true}));
    // The click moved the focus to the text box before the dialog.
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>("txtProject"));
}

// Makes a folder the current one for the lifetime of the object and returns to the previous one
// afterwards, even when an ASSERT leaves the test early. The current folder belongs to the whole
// process, so without the return later tests would run in the wrong place.
class CurrentFolder {
public:
    // The previous folder is read in the initialiser, before the body changes it; the other way
    // round it would record the new one.
    explicit CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }
    // A copy would switch the folder a second time when it is destroyed.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// The dialog starts in the folder of the project shown, however it was given,
// otherwise where the user left it, at first in the current folder; a bare
// name it hands back lies in the folder it showed, not in the current one.
TEST_F(Form1Test, TheOpenDialogStartsInTheProjectsFolderOrWhereItWasLeft) {
    // A P.vbp exists both here and in Anderswo, with different members, so the entries listed in
    // the last step reveal which of the two was opened.
    TempFolder started;
    started.write("P.vbp", "Form=gestartet.frm\r\n");
    // Declared after the temporary folder and therefore destroyed before it: the process leaves
    // the folder before that folder is cleaned up.
    const CurrentFolder current(started.path());
    const auto a = project("A/A.vbp", "Form=a.frm\r\n");
    const auto b = project("B/B.vbp", "Form=b.frm\r\n");
    project("Anderswo/P.vbp", "Form=anderswo.frm\r\n");
    const auto native = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    // Compares folders by their real location, since a temporary folder may be reached through a
    // symbolic link and paths may be written differently.
    const auto canonical = [](const QString& folder) { return QDir(folder).canonicalPath(); };
    const QString anderswo = native(m_folder.path() / "Anderswo");

    // Each step: the dialog's answer (the file chosen, "" for "Abbrechen",
    // and the folder it showed then), after something done in the window.
    const struct {
        // The steps build on each other. The first is cancelled in Anderswo, so the second starts
        // there and then reads A.vbp. The third is again left in Anderswo, yet the fourth starts
        // in A, because the folder of the project shown comes before the place last left. Putting
        // a path into txtProject is enough to load project B, and the bare name P.vbp is then
        // looked up in Anderswo.
        const char* name;
        std::function<void()> before;
        QString file;
        QString shown;
        QString expectedStart;
        Entries expectedEntries;
    } steps[] = {
        {"first use", {}, {}, anderswo, native(started.path()), {}},
        {"where it was left", {}, native(a), native(a.parent_path()), anderswo, {"a.frm"}},
        {"the project read from the dialog", {}, {}, anderswo, native(a.parent_path()), {"a.frm"}},
        {"the project's folder again, not where it was left", {}, {}, anderswo, native(a.parent_path()), {"a.frm"}},
        {"a project given otherwise",
         [&] { control<QLineEdit>("txtProject")->setText(native(b)); },
         {},
         anderswo,
         native(b.parent_path()),
         {"b.frm"}},
        {"a bare name", {}, QStringLiteral("P.vbp"), anderswo, native(b.parent_path()), {"anderswo.frm"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Most rows have no preparation, and calling an empty std::function would throw.
        if (step.before) step.before();
        std::optional<QString> start;
        // Installed anew in each round, before the click, because the answer differs per step. It
        // records the folder the window asked for and answers "accepted" only when the step names
        // a file.
        SetOpenDialogHandler([&](QWidget*, const OpenDialogRequest& request) {
            start = request.initialFolder;
            return OpenDialogAnswer{!step.file.isEmpty(), step.file, 0, step.shown};
        });
        control<QPushButton>("cmdOpen")->click();
        // Stays empty if the click opened no dialog, in which case there is no folder to compare.
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(canonical(*start), canonical(step.expectedStart)) << start->toStdString();
        EXPECT_EQ(entries(), step.expectedEntries);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A backslash inside a chosen folder's name is part of that name on POSIX;
// the wizard says it cannot take such a path and keeps what it showed,
// rather than listing the project in a/b/ (the decoy).
TEST_F(Form1Test, APathWithABackslashInANameIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "a backslash is a separator on Windows";
#endif
    const auto shown = project("Demo.vbp", "Form=shown.frm\r\n");
    choose(shown);
    // This is where the chosen path would lead if its backslash were taken for a separator. The
    // decoy really exists, so such a mistake would list decoy.frm instead of failing to open a
    // file.
    project("a/b/Demo.vbp", "Form=decoy.frm\r\n");
    const auto chosen = project("a\\b/Demo.vbp", "Form=chosen.frm\r\n");
    // Only the message caused by the refused path is to be counted.
    m_boxes.clear();
    choose(chosen);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text,
              "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder Ordnernamen; das wird "
              "nicht unterstützt:\r\n" +
                  chosen.string());
    EXPECT_EQ(control<QLineEdit>("txtProject")->text().toStdString(), shown.string());
    EXPECT_EQ(entries(), Entries({"shown.frm"}));
}

// A project group: the choice window lists its projects with the start-up
// project selected; one that is not there cannot be picked; the project
// picked with "OK" is loaded.
TEST_F(Form1Test, AGroupOffersItsProjectsInAChoiceWindow) {
    // Weg.vbp is named in the group but never written, which makes it the missing project.
    project("Kasse.vbp", "Form=k.frm\r\n");
    const auto lager = project("Lager.vbp", "Form=l1.frm\r\nForm=l2.frm\r\n");
    const auto group =
        project("Shop.vbg", "VBGROUP 5.0\r\nStartupProject=Kasse.vbp\r\nProject=Weg.vbp\r\nProject=Lager.vbp\r\n");
    QStringList items;
    QString title;
    // Differs from -1, which currentRow() returns for no selection, so a callback that never ran
    // can be told from an empty selection.
    int selected = -2;
    std::vector<bool> okEnabled;
    // Registered before choose(), which does not return until the choice window is closed. The
    // callback therefore has to do all its reading and end with a click that closes the window.
    test::WhenModalShows([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("lstProjects"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("cmdOK"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(ok, nullptr);
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        selected = list->currentRow();
        // Visits the rows in order and notes whether OK may be pressed. It ends on row 2,
        // Lager.vbp, so that is the project the click on OK loads.
        for (int row : {0, 1, 2}) {
            list->setCurrentRow(row);
            okEnabled.push_back(ok->isEnabled());
        }
        ok->click();
    });
    choose(group);
    EXPECT_EQ(title, QStringLiteral("Projekt auswählen"));
    EXPECT_EQ(items, QStringList({QStringLiteral("Kasse.vbp (Startprojekt)"),
                                  QStringLiteral("Weg.vbp (nicht gefunden)"), QStringLiteral("Lager.vbp")}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(okEnabled, std::vector<bool>({true, false, true}));
    // The text box names the project picked, not the group file that was chosen in the dialog.
    EXPECT_EQ(control<QLineEdit>("txtProject")->text().toStdString(), lager.string());
    EXPECT_EQ(entries(), Entries({"l1.frm", "l2.frm"}));
    EXPECT_TRUE(m_boxes.empty());
}

// A project of the group that is not there is listed greyed: neither a
// click nor the arrow keys highlight it.
TEST_F(Form1Test, AMissingProjectOfAGroupCannotBeHighlighted) {
    project("Kasse.vbp", "Form=k.frm\r\n");
    project("Lager.vbp", "Form=l1.frm\r\n");
    const auto group =
        project("Shop.vbg", "VBGROUP 5.0\r\nStartupProject=Kasse.vbp\r\nProject=Weg.vbp\r\nProject=Lager.vbp\r\n");
    std::vector<bool> selectable;
    QList<int> afterClick;
    int afterDown = -1;
    test::WhenModalShows([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("lstProjects"));
        ASSERT_NE(list, nullptr);
        // An entry counts as selectable only with both flags set; a disabled item cannot be
        // highlighted even if it keeps the other flag.
        for (int i = 0; i < list->count(); ++i)
            selectable.push_back(list->item(i)->flags().testFlag(Qt::ItemIsSelectable) &&
                                 list->item(i)->flags().testFlag(Qt::ItemIsEnabled));
        // A list receives mouse events on its viewport, and visualItemRect() gives viewport
        // coordinates, so the click goes there. Row 1 is the missing Weg.vbp.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        for (QListWidgetItem* item : list->selectedItems()) afterClick << list->row(item);
        list->setFocus();
        // The current row is still 0, so one press would reach row 1 if that could be highlighted;
        // skipping it gives 2.
        QTest::keyClick(list, Qt::Key_Down);
        afterDown = list->currentRow();
        // Closes the window without a choice, which lets choose() return.
        modal->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    choose(group);
    EXPECT_EQ(selectable, std::vector<bool>({true, false, true}));
    EXPECT_EQ(afterClick, QList<int>({0})) << "the click on the missing project left the start-up project selected";
    EXPECT_EQ(afterDown, 2) << "the arrow key passes over it";
}

TEST_F(Form1Test, CancelInTheGroupChoiceLeavesEverything) {
    const auto file = project("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\n");
    project("Other.vbp", "Form=c.frm\r\n");
    const auto group = project("G.vbg", "VBGROUP 5.0\r\nProject=Other.vbp\r\n");
    choose(file);
    // Reading any project clears the ticks, so this one survives only if the cancelled group
    // changes nothing.
    m_form->setTicked(1, true);
    // Null stands for closing the window without using a button, which has to work like
    // cancelling. The casts give both elements the same type, without which the list in the loop
    // has no deducible type.
    for (const char* button : {static_cast<const char*>("cmdCancel"), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(button ? button : "closed");
        test::WhenModalShows([button](QWidget* modal) {
            if (button)
                modal->findChild<QPushButton*>(QString::fromLatin1(button))->click();
            else
                modal->close();
        });
        choose(group);
        EXPECT_EQ(control<QLineEdit>("txtProject")->text().toStdString(), file.string());
        EXPECT_EQ(entries(), Entries({"a.frm", "b.frm"}));
        EXPECT_EQ(ticks(), std::vector<bool>({false, true}));
        EXPECT_EQ(enabled(), (Enabled{true, true, true}));
    }
}

TEST_F(Form1Test, ProjectThatCannotBeReadIsReportedAndShownEmpty) {
    for (const auto& c : test::kUnreadableProjectCases) {
        SCOPED_TRACE(c.name);
        // Each case begins with a readable project and a tick, so that the failed read has entries
        // and ticks to clear. It also has to come before the fault is armed, or it could take the
        // failure itself.
        choose(project("Good.vbp", "Form=a.frm\r\nForm=b.frm\r\n"));
        m_form->setTicked(0, true);
        m_boxes.clear();
        m_pointerAtBox.clear();

        const auto bad = project(std::string("Bad ") + c.name + ".vbp", "Form=c.frm\r\n");
        // Zero means that the file is missing, so it is removed. Any other number is the operation
        // that is to fail with the given error while the file stays in place.
        if (c.failAtOperation == 0) {
            std::filesystem::remove(bad);
        } else {
            fault::Arm(static_cast<std::uint64_t>(c.failAtOperation), c.error, false);
        }
        choose(bad);
        // Disarmed straight after the read, so that a fault that was not used up cannot hit the
        // next case.
        fault::Disarm();

        // Exactly one message per failed read; the checks that follow index the first one.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].title, std::nullopt);
        EXPECT_EQ(m_boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(m_boxes[0].icon, MsgIcon::None);
        EXPECT_EQ(m_pointerAtBox[0], std::nullopt) << "the hourglass must be gone before the message";

        // The window describes the chosen project, without members.
        EXPECT_EQ(control<QLineEdit>("txtProject")->text().toStdString(), bad.string());
        // The failed project replaces the earlier one in the accessors as well, so the path shown
        // and the path used stay the same.
        EXPECT_EQ(m_form->projectPath(), InternalPath(bad.string()));
        EXPECT_EQ(m_form->projectFolder(), m_folder.internal());
        EXPECT_EQ(entries(), Entries({Placeholder}));
        EXPECT_EQ(m_form->tickedCount(), 0);
        EXPECT_EQ(enabled(), (Enabled{false, false, false}));
        EXPECT_EQ(Pointer(), std::nullopt);
    }
    // A readable project afterwards is read as usual.
    choose(project("Good.vbp", "Form=a.frm\r\n"));
    EXPECT_EQ(entries(), Entries({"a.frm"}));
    EXPECT_EQ(enabled(), (Enabled{true, true, true}));
}

// Passes everything to the real file system and notes the pointer whenever a
// file is opened for reading.
class PointerRecordingFiles : public ForwardingFileSystem {
public:
    // One element per file opened for reading, in order; empty when no override pointer was set at
    // that moment.
    std::vector<std::optional<Qt::CursorShape>> pointers;

    // Notes the pointer before the file is opened, so an hourglass set only after opening would be
    // missed and fail the test.
    std::unique_ptr<InputFile> openRead(const std::string& path) override {
        pointers.push_back(Pointer());
        return RealFiles().openRead(path);
    }
};

TEST_F(Form1Test, HourglassShowsWhileTheProjectIsRead) {
    PointerRecordingFiles files;
    // Puts the recorder in place of the file system until the end of the test. It is declared
    // after files and so goes first, which means the recorder outlives its use.
    ScopedFileSystem scope(files);
    choose(project("Demo.vbp", "Form=a.frm\r\n"));
    // The project file, and the members looked into for their counts.
    ASSERT_GE(files.pointers.size(), 1u);
    for (const auto& pointer : files.pointers) EXPECT_EQ(pointer, Qt::WaitCursor);
    EXPECT_EQ(Pointer(), std::nullopt);
}

TEST_F(Form1Test, AccessorsForTheRun) {
    choose(project("Demo.vbp", "Form=b.frm\r\nForm=a.frm\r\n"));
    EXPECT_EQ(m_form->entryCount(), 2);
    // Entries are sorted, so index 1 is b.frm although it comes first in the file.
    m_form->setTicked(1, true);
    EXPECT_TRUE(m_form->isTicked(1));
    EXPECT_EQ(control<QListWidget>("List1")->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(m_form->tickedCount(), 1);
    // A tick the user sets shows through the accessors.
    control<QListWidget>("List1")->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(m_form->isTicked(0));
    EXPECT_EQ(m_form->entryText(0), "a.frm");

    // Two entries give the valid indices 0 and 1; these are the nearest values outside on either
    // side.
    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        // EXPECT_THROW can only check the type, so the error number needs a try block. Reaching
        // the line after the call means that nothing was thrown.
        try {
            m_form->isTicked(bad);
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::InvalidArgument);
        }
        EXPECT_THROW(m_form->entryText(bad), RunError);
        EXPECT_THROW(m_form->setTicked(bad, true), RunError);
    }

    m_form->setBackupChecked(false);
    EXPECT_FALSE(control<QCheckBox>("chkBackup")->isChecked());
    control<QCheckBox>("chkBackup")->setChecked(true);
    EXPECT_TRUE(m_form->backupChecked());
}

// The check boxes of List1 and the ticks the run reads are the same, whichever
// side changes them.
TEST_F(Form1Test, List1ShowsTheTicksTheRunReads) {
    auto* list = control<QListWidget>("List1");
    // Reads the check marks from the widget itself, so it can be compared with ticks().
    auto shownTicks = [&] {
        std::vector<bool> result;
        for (int i = 0; i < list->count(); ++i) result.push_back(list->item(i)->checkState() == Qt::Checked);
        return result;
    };
    const auto file = project("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\nForm=c.frm\r\n");
    const struct {
        // Each row continues from the one before: after the user's tick on 2 and the program's on
        // 0 the expected state is true, false, true, and unticking 0 leaves only 2. The changes
        // alternate between widget and state to cover both directions.
        const char* name;
        std::function<void()> act;
        std::vector<bool> ticks;
    } steps[] = {
        {"read", [&] { choose(file); }, {false, false, false}},
        {"the user ticks", [&] { list->item(2)->setCheckState(Qt::Checked); }, {false, false, true}},
        {"the program ticks", [&] { m_form->state().setTicked(0, true); }, {true, false, true}},
        {"the user unticks", [&] { list->item(0)->setCheckState(Qt::Unchecked); }, {false, false, true}},
        {"all files", [&] { control<QPushButton>("cmdAll")->click(); }, {true, true, true}},
        {"read again", [&] { choose(file); }, {false, false, false}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Both sides are compared after every action, so a missing update shows at the step that
        // caused it.
        s.act();
        EXPECT_EQ(ticks(), s.ticks);
        EXPECT_EQ(shownTicks(), s.ticks);
    }
}

TEST_F(Form1Test, StartHandlerAndClosingDuringARun) {
    // The window has to be visible for the later isVisible() checks to say anything about closing.
    m_form->show();
    auto* cmdStart = control<QPushButton>("cmdStart");
    choose(project("Demo.vbp", "Form=a.frm\r\n"));
    cmdStart->click();  // no handler yet: nothing happens

    int starts = 0;
    m_form->setStartHandler([&] { ++starts; });
    cmdStart->click();
    EXPECT_EQ(starts, 1);

    m_form->setRunActive(true);
    EXPECT_TRUE(m_form->isRunActive());
    // close() returns false when the window rejects the close event. cmdExit has to meet the same
    // refusal, which the visible window below confirms.
    EXPECT_FALSE(m_form->close());
    control<QPushButton>("cmdExit")->click();
    EXPECT_TRUE(m_form->isVisible());

    // Ending the run lifts the refusal, and the same button now closes the window.
    m_form->setRunActive(false);
    control<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(m_form->isVisible());
}

TEST_F(Form1Test, CorpusProjectIsListedInTheConsoleOrder) {
    TULVEX_REQUIRE_CORPUS();
    // Lives until the end of the test, since every project of the loop is opened from this copy.
    TempFolder copy;
    test::CopyCorpus(copy.path());
    // One window reads all projects in turn, so each list also has to replace the previous one
    // completely. Message boxes are not cleared between rounds: once one has appeared, all later
    // rounds fail as well, and the first trace names the cause.
    for (const auto& [relative, expected] : test::CorpusListOrders()) {
        SCOPED_TRACE(relative);
        choose(copy.path() / relative);
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(shownTexts(), expected);
        EXPECT_TRUE(m_boxes.empty());
    }
}

}  // namespace
}  // namespace tulvex
