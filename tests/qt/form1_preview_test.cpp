// The marks beside the entries, the counts behind them and the preview
// window of an entry's changes.

#include "qt/form1.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include "form1_fixture.h"
#include "preview/predicted_changes.h"
#include "qt/entry_list.h"
#include "qt/frm_preview.h"
#include "qt/pump_events.h"
#include "qt/wizard_windows.h"
#include "support/qt_test_app.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::Entries;
using test::Form1Test;
using test::Pointer;
using test::ProcessEventsUntil;
using test::ShowActive;

// A project whose entries show each kind of mark: A.frm with two old names,
// B.bas with none, Gone.bas missing, Locked.bas read-only.
const std::string& kOldReference = test::kOldReferenceLine;
// Two old names count here, PopUp and init, the second in another case to show that case is
// ignored. Tulvex.Hide is not among the old names: it adds nothing to the count of 2 but gives the
// preview its one warning.
const std::string kMemberA =
    "VERSION 5.00\r\nAttribute VB_Name = \"A\"\r\nSub A()\r\n  Tulvex.PopUp Me\r\n  x = 1\r\n"
    "  y = TULVEX.init ' Tulvex.Hide\r\nEnd Sub\r\n";

// Adds to the form fixture a project with known marks, a reader for those marks and a way to catch
// the preview while it is open.
class Form1PreviewTest : public Form1Test {
protected:
    // Writes the members first and returns the project's path for choose(). The project names
    // Gone.bas, which is not written, so its entry is marked as missing.
    std::filesystem::path marked() {
        m_folder.write("A.frm", kMemberA);
        m_folder.write("B.bas", "Attribute VB_Name = \"B\"\r\n");
        test::MakeReadOnly(m_folder.write("Locked.bas", "Attribute VB_Name = \"L\"\r\nTulvex.Init\r\n"));
        return project("P.vbp",
                       "Type=Exe\r\n" + kOldReference +
                           "\r\nForm=A.frm\r\nModule=B; B.bas\r\nModule=G; Gone.bas\r\nModule=L; Locked.bas\r\n");
    }
    // The marks live in an item role of their own, apart from the item's text, which stays the
    // plain path.
    Entries marks() {
        Entries result;
        auto* list = control<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i)
            result.push_back(list->item(i)->data(Form1::kMarkRole).toString().toStdString());
        return result;
    }
    // The preview window that opens while `open` runs: its diff as shown,
    // checked for being modal and monospaced, then closed.
    std::string previewShownBy(const std::function<void()>& open, std::string* title = nullptr) {
        std::string shown;
        // The callback has to be set up before open() runs: a modal window holds the caller in its
        // own event loop, so nothing after open() could reach the window while it shows.
        test::WhenModalShows([&](QWidget* window) {
            auto* preview = qobject_cast<frmPreview*>(window);
            ASSERT_NE(preview, nullptr) << window->objectName().toStdString();
            EXPECT_TRUE(preview->isModal());
            auto* diff = preview->findChild<QTextEdit*>(QStringLiteral("txtDiff"));
            ASSERT_NE(diff, nullptr);
            EXPECT_TRUE(QFontInfo(diff->font()).fixedPitch());
            shown = preview->diffText().toStdString();
            if (title) *title = preview->windowTitle().toStdString();
            // Closing the window ends its loop and lets open() return; the shown text has been
            // copied out by then.
            preview->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
        });
        open();
        return shown;
    }
};

TEST_F(Form1PreviewTest, EachEntryShowsItsCountOrAMarkAtItsRight) {
    choose(marked());
    EXPECT_EQ(shownTexts(), Entries({"A.frm", "B.bas", "Gone.bas", "Locked.bas"})) << "the texts stay the paths";
    // Locked.bas holds one old name, Tulvex.Init, so its count of 1 stands before the read-only
    // mark.
    EXPECT_EQ(marks(), Entries({"2", "0", "fehlt", "1 · schreibgeschützt"}));
    // The new line holds one old name, which takes B.bas from 0 to 1 once the project is chosen
    // again.
    m_folder.write("B.bas", "Attribute VB_Name = \"B\"\r\nTulvex.Version\r\n");
    choose(m_folder.path() / "P.vbp");
    EXPECT_EQ(marks(), Entries({"2", "1", "fehlt", "1 · schreibgeschützt"})) << "read again, looked at again";
    // A project without members still gives one row, and that row has an empty mark.
    choose(project("Empty.vbp", "Type=Exe\r\n"));
    EXPECT_EQ(marks(), Entries({""})) << "the placeholder";
}

TEST_F(Form1PreviewTest, PreviewButtonNeedsASelectionAndFollowsTheCheckBoxInTheFocusOrder) {
    // Keyboard focus moves only in an active window, so the form is shown and activated before the
    // Tab keys below.
    ShowActive(*m_form);
    auto* cmdPreview = control<QPushButton>("cmdPreview");
    auto* list = control<QListWidget>("List1");
    choose(marked());
    EXPECT_FALSE(cmdPreview->isEnabled());
    // The selection comes before the Tab checks because Qt passes over disabled buttons, and
    // cmdPreview is enabled only with an entry selected.
    list->setCurrentRow(1);
    EXPECT_TRUE(cmdPreview->isEnabled());
    EXPECT_EQ(m_form->state().selectedIndex(), 1);
    // Tab goes from chkBackup to cmdPreview to cmdStart.
    control<QCheckBox>("chkBackup")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cmdPreview);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "cmdStart");
    choose(m_folder.path() / "P.vbp");
    EXPECT_FALSE(cmdPreview->isEnabled()) << "a new list has no selection";
}

TEST_F(Form1PreviewTest, DoubleClickOpensThePreviewAndLeavesTheTick) {
    ShowActive(*m_form);
    choose(marked());
    auto* list = control<QListWidget>("List1");
    const QRect row = list->visualItemRect(list->item(0));
    std::string title;
    const std::string shown = previewShownBy(
        [&] {
            // A double-click comes after the press and release of its first click.
            const QPoint at(row.right() - 40, row.center().y());
            // The point lies 40 pixels in from the row's right end, off the check box, so neither
            // click may change the tick.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        },
        &title);
    EXPECT_EQ(title, "Vorschau: A.frm");
    // The diff puts one sign before each line; the two spaces after it are the source line's own
    // indentation.
    EXPECT_NE(shown.find("-  Tulvex.PopUp Me"), std::string::npos) << shown;
    EXPECT_NE(shown.find("+  Tulvex2.PopUp Me"), std::string::npos) << shown;
    // The form's state and the list item each hold the tick, so both are looked at.
    EXPECT_FALSE(m_form->isTicked(0));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
}

// A double-click on an entry's text opens the preview and leaves the tick;
// on its check box it is two clicks on the box and opens nothing.
TEST_F(Form1PreviewTest, DoubleClickOnTheBoxTicksTwiceAndOpensNothing) {
    ShowActive(*m_form);
    choose(marked());
    auto* list = control<QListWidget>("List1");
    auto* entries = dynamic_cast<qt::EntryList*>(list);
    ASSERT_NE(entries, nullptr);
    const QModelIndex index = list->model()->index(0, 0);
    // The box's place is asked from the same object that lays out the entry, so the click hits it
    // under whatever style or font the test runs with.
    const QPoint box = entries->marks()->checkBoxRect(entries->optionFor(index), index).center();
    // A preview that opens would wait in its own loop: closed here and counted.
    int previews = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            ++previews;
            window->close();
        }
    });
    closer.start(20);
    // The tick goes from off to on with this click and back to off with the double-click that
    // follows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(m_form->isTicked(0)) << "a click on the box ticks";
    // The rest of a double-click: its second press comes as a double-click.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, box);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(m_form->isTicked(0)) << "the double-click's second click unticks";
    // The closer works only while events are handled. In 200 ms its 20 ms timer has about ten
    // chances to find a preview that opened late.
    QTest::qWait(200);
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
}

// A long entry keeps its file name readable: the text is cut in the middle,
// the count stands in its own column at the right, and the list never
// scrolls sideways.
TEST_F(Form1PreviewTest, LongEntriesAreCutInTheMiddleBesideTheirCount) {
    ShowActive(*m_form);
    const std::string folder = "Ein sehr langer Ordnername mit vielen Woertern\\Noch ein langer Unterordner\\";
    // The same folder as above, with slashes for the disk where the project file has backslashes.
    m_folder.write("Ein sehr langer Ordnername mit vielen Woertern/Noch ein langer Unterordner/Zuletzt.frm", kMemberA);
    m_folder.write("Kurz.bas", "Attribute VB_Name = \"K\"\r\n");
    choose(project("Lang.vbp", "Type=Exe\r\n" + kOldReference + "\r\nForm=" + folder +
                                   "Zuletzt.frm\r\nModule=K; Kurz.bas\r\nModule=G; Gone.bas\r\n"));
    auto* list = control<QListWidget>("List1");
    auto* entries = dynamic_cast<qt::EntryList*>(list);
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(list->count(), 3);
    // The project names Kurz.bas before Gone.bas, yet the missing one comes second: the list is
    // ordered by path, not by place in the project. Row 0 is the long entry, row 1 Gone.bas and
    // row 2 Kurz.bas.
    EXPECT_EQ(marks(), Entries({"2", "fehlt", "0"}));
    // A scroll range that ends at 0 means that no row is wider than the list.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());

    std::vector<int> columns;
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = list->model()->index(row, 0);
        // The layout is computed for the entry as the list would draw it, so the checks below need
        // no painted pixels.
        const auto layout = entries->marks()->layout(entries->optionFor(index), index);
        const QString full = list->item(row)->text();
        ASSERT_FALSE(layout.markArea.isEmpty());
        columns.push_back(layout.markArea.left());
        // The text ends before the marks' column begins.
        EXPECT_LT(layout.textArea.left() + layout.textWidth, layout.markArea.left());
        EXPECT_GE(layout.markArea.width(), list->fontMetrics().horizontalAdvance(QStringLiteral("fehlt")));
        if (row == 1 || row == 2) {
            EXPECT_EQ(layout.text, full) << "a short entry is shown whole";
            continue;
        }
        EXPECT_NE(layout.text, full);
        // U+2026 is the single ellipsis character that stands for the part cut out; the start of
        // the folder and the whole file name must remain around it.
        EXPECT_TRUE(layout.text.contains(QChar(0x2026))) << layout.text.toStdString();
        EXPECT_TRUE(layout.text.endsWith(QStringLiteral("Zuletzt.frm"))) << layout.text.toStdString();
        EXPECT_TRUE(layout.text.startsWith(QStringLiteral("Ein"))) << layout.text.toStdString();
    }
    // Equal left edges fall together in the set, so three rows in one column leave one value.
    EXPECT_EQ(std::set<int>(columns.begin(), columns.end()).size(), 1u) << "one column for every row";
}

// The counts taken after a project is read handle the window's events on the
// way: a click waiting in the queue is handled while they are taken, and
// closing the window then ends them.
TEST_F(Form1PreviewTest, TheWindowAnswersWhileTheCountsAreTaken) {
    ShowActive(*m_form);
    // The interval outlives the form, so it is kept here and put back at the end for the tests
    // that follow.
    const auto interval = qt::PumpInterval();
    qt::SetPumpInterval(std::chrono::nanoseconds::zero());
    std::string vbp = "Type=Exe\r\n" + kOldReference + "\r\n";
    // Twenty members, each with two old names, give the counting enough steps for a queued event
    // to get its turn before the last.
    for (int i = 0; i < 20; ++i) {
        const std::string name = "M" + std::to_string(i) + ".bas";
        m_folder.write(name, kMemberA);
        vbp += "Module=M" + std::to_string(i) + "; " + name + "\r\n";
    }
    const auto file = project("Viele.vbp", vbp);

    // Both cases use the same form, so the one that closes it has to come last.
    const struct {
        const char* name;
        bool close;
        std::optional<std::string> firstMark;  // none: the window closed
    } cases[] = {{"a click on the check box", false, "2"}, {"closing the window", true, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool handledWhileCounting = false;
        // choose() runs on this thread without returning to the test's loop, so this event can
        // fire within it only if the counting handles events. If it does not fire there, the flag
        // stays false and the check below fails.
        QTimer::singleShot(0, m_form.get(), [&] {
            // Read before the action, since closing the window ends the counting.
            handledWhileCounting = m_form->state().isCounting();
            if (c.close)
                m_form->close();
            else
                control<QCheckBox>("chkBackup")->click();
        });
        // Taken before choose(), because the click that flips the check box happens inside it.
        const bool backup = m_form->backupChecked();
        choose(file);
        EXPECT_TRUE(handledWhileCounting);
        EXPECT_FALSE(m_form->state().isCounting());
        EXPECT_EQ(Pointer(), std::nullopt) << "the hourglass is gone";
        if (c.firstMark) {
            EXPECT_NE(m_form->backupChecked(), backup);
            EXPECT_EQ(m_form->state().entryMark(0), *c.firstMark);
            EXPECT_TRUE(m_form->isVisible());
        } else {
            // The first entry would show 2 after a full count; an empty mark shows that the
            // results were not filled in once the window had closed.
            EXPECT_FALSE(m_form->isVisible());
            EXPECT_EQ(m_form->state().entryMark(0), "") << "the counts ended with the window";
        }
    }
    qt::SetPumpInterval(interval);
}

TEST_F(Form1PreviewTest, RemovedAndAddedLinesAreColouredAndTheWarningsListed) {
    choose(marked());
    // Selecting through the state instead of the list widget must enable cmdPreview too, as the
    // click at the end depends on it.
    m_form->state().setSelectedIndex(0);
    test::WhenModalShows([&](QWidget* window) {
        auto* diff = window->findChild<QTextEdit*>(QStringLiteral("txtDiff"));
        ASSERT_NE(diff, nullptr);
        std::map<char, QColor> colours;
        for (QTextBlock b = diff->document()->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            // The two spaces after the sign pick the indented code lines of A.frm and pass over
            // lines such as a changed Reference, which starts right after its sign. One colour is
            // kept for each sign.
            if (text.startsWith(QStringLiteral("-  ")) || text.startsWith(QStringLiteral("+  ")))
                colours[text.at(0).toLatin1()] = b.blockFormat().background().color();
        }
        // Checked before the lookups below, since operator[] on a map would add a missing sign
        // with an invalid colour.
        EXPECT_EQ(colours.size(), 2u);
        EXPECT_NE(colours['-'], colours['+']);
        EXPECT_NE(colours['-'], QColor(Qt::white));
        auto* warnings = window->findChild<QListWidget*>(QStringLiteral("lstWarnings"));
        ASSERT_NE(warnings, nullptr);
        ASSERT_EQ(warnings->count(), 1);
        EXPECT_EQ(warnings->item(0)->text().toStdString(),
                  "Zeile 6: Warnung: \"Tulvex.Hide\" ist keiner der vier alten Namen und bleibt unverändert");
        window->close();
    });
    control<QPushButton>("cmdPreview")->click();
}

// A read-only entry shows its count beside the mark, so that the user sees
// whether a run would change it; it is drawn as a warning only when a run
// would stop on it.
TEST_F(Form1PreviewTest, AReadOnlyEntryShowsItsCountBesideTheMark) {
    ShowActive(*m_form);
    // Called for the members it writes; its P.vbp is replaced below by one that also names
    // Fest.bas.
    marked();
    // Read-only but without an old name: a run has nothing to write here and would not stop on it.
    test::MakeReadOnly(m_folder.write("Fest.bas", "Attribute VB_Name = \"F\"\r\n"));
    choose(project("P.vbp", "Type=Exe\r\n" + kOldReference +
                                "\r\nForm=A.frm\r\nModule=B; B.bas\r\nModule=F; Fest.bas\r\nModule=G; Gone.bas\r\n"
                                "Module=L; Locked.bas\r\n"));
    EXPECT_EQ(marks(), Entries({"2", "0", "0 · schreibgeschützt", "fehlt", "1 · schreibgeschützt"}));
    auto* list = control<QListWidget>("List1");
    auto* entryList = dynamic_cast<qt::EntryList*>(list);
    ASSERT_NE(entryList, nullptr);
    // A selected row is drawn in highlight colours, which could disturb the search for red pixels.
    list->clearSelection();
    const QImage shown = list->viewport()->grab().toImage();
    // The rows are A.frm, B.bas, Fest.bas, Gone.bas and Locked.bas. The missing file and the
    // read-only file with a change to make are the warnings; Fest.bas with its 0 is not.
    const bool expectedRed[] = {false, false, false, true, true};
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list->item(row)->data(Form1::kMarkAlertRole).toBool(), expectedRed[row]);
        const QModelIndex index = list->model()->index(row, 0);
        const auto layout = entryList->marks()->layout(entryList->optionFor(index), index);
        // The whole mark fits its column.
        EXPECT_GE(layout.markArea.width(),
                  list->fontMetrics().horizontalAdvance(list->item(row)->data(Form1::kMarkRole).toString()));
        bool red = false;
        // Cutting the area to the image keeps the pixel reads within its bounds.
        const QRect area = layout.markArea.intersected(shown.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // One clearly red pixel is enough. A text colour of (192, 0, 0) passes; black
                // fails on red, and white fails on green and blue, so ordinary text on a plain
                // ground does not count.
                red = red || (c.red() > 120 && c.green() < 60 && c.blue() < 60);
            }
        EXPECT_EQ(red, expectedRed[row]);
    }
}

// The preview is a window of its own: it can be made larger and maximised,
// the diff taking the room, so that long lines can be read whole.
TEST_F(Form1PreviewTest, ThePreviewCanBeResizedAndTheDiffGrowsWithIt) {
    ShowActive(*m_form);
    m_folder.write("A.frm", kMemberA);
    // The 180 filler characters make this line wider than the diff at its designed size. It stands
    // right above the old reference, so that it shows in the diff near the changed line.
    const std::string longReference = "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#" +
                                      std::string(180, 'x') + "\\stdole2.tlb#OLE Automation";
    choose(project("P.vbp", "Type=Exe\r\n" + longReference + "\r\n" + kOldReference + "\r\nForm=A.frm\r\n"));
    m_form->state().setSelectedIndex(0);
    // Set inside the callback and checked at the end; without it, a preview that did not open
    // would skip every check below and still pass.
    bool seen = false;
    test::WhenModalShows([&](QWidget* window) {
        seen = true;
        auto* diff = window->findChild<QTextEdit*>(QStringLiteral("txtDiff"));
        ASSERT_NE(diff, nullptr);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        const QSize designed = window->size();
        EXPECT_EQ(window->minimumSize(), designed) << "never smaller than designed";
        EXPECT_GT(window->maximumSize().width(), designed.width());
        EXPECT_GT(window->maximumSize().height(), designed.height());
        // Pending layout events have to be handled before the scroll range can be trusted as a
        // measure of the hidden width.
        QApplication::processEvents();
        const int hiddenBefore = diff->horizontalScrollBar()->maximum();
        EXPECT_GT(hiddenBefore, 0) << "the long line does not fit at the designed size";

        const struct {
            const char* name;
            QPoint move;  // how the control's top left follows the growth
            QSize grow;   // how its size does
        } controls[] = {
            {"txtDiff", {0, 0}, {1, 1}},
            {"lblWarnings", {0, 1}, {0, 0}},
            {"lstWarnings", {0, 1}, {1, 0}},
            {"cmdClose", {1, 1}, {0, 0}},
        };
        std::map<std::string, QRect> before;
        for (const auto& c : controls) {
            auto* control = window->findChild<QWidget*>(QString::fromLatin1(c.name));
            ASSERT_NE(control, nullptr) << c.name;
            // The places are kept by name before the window is resized, as the later checks
            // compare against them, the maximised one included.
            before[c.name] = control->geometry();
        }
        const QSize extra(300, 200);
        window->resize(designed + extra);
        QApplication::processEvents();
        EXPECT_EQ(window->size(), designed + extra);
        for (const auto& c : controls) {
            SCOPED_TRACE(c.name);
            const QRect was = before[c.name];
            const QRect now = window->findChild<QWidget*>(QString::fromLatin1(c.name))->geometry();
            EXPECT_EQ(now.topLeft(), was.topLeft() + QPoint(c.move.x() * extra.width(), c.move.y() * extra.height()));
            EXPECT_EQ(now.size(), was.size() + QSize(c.grow.width() * extra.width(), c.grow.height() * extra.height()));
        }
        // With the same text in a wider view, less of the line lies beyond the edge, so the scroll
        // range shrinks.
        EXPECT_LT(diff->horizontalScrollBar()->maximum(), hiddenBefore) << "more of the long line shows";

        // Qt holds a resize to the window's minimum size, so asking for 100 less each way gives
        // the designed size back.
        window->resize(designed - QSize(100, 100));
        EXPECT_EQ(window->size(), designed) << "never smaller than designed";

        // Maximised, on a screen larger than the designed window.
        const QSize screen = window->screen()->availableGeometry().size();
        // On a smaller screen maximising could not widen the window, and the wait below would run
        // to its timeout.
        ASSERT_TRUE(screen.width() > designed.width() && screen.height() > designed.height());
        window->showMaximized();
        // The window system may answer the request later, so events are handled until the new
        // width arrives.
        EXPECT_TRUE(ProcessEventsUntil([&] { return window->width() > designed.width(); }));
        EXPECT_TRUE(window->isMaximized());
        // Measured from the designed width: a window 500 wider than designed needs a diff 500
        // wider too.
        EXPECT_EQ(diff->width(), before["txtDiff"].width() + window->width() - designed.width());
        window->close();
    });
    control<QPushButton>("cmdPreview")->click();
    EXPECT_TRUE(seen);
    // The main window keeps its designed size all the while.
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize());
}

// What the preview shows is what the run then does, and the counts follow the run.
TEST_F(Form1PreviewTest, PreviewEqualsTheDiffOfTheRealRunAfterwards) {
    // Attaches the real run to the form before cmdStart is clicked; the other tests here do
    // without it, since they do not start a run.
    ConnectConversionRun(*m_form);
    choose(marked());
    // B.bas is ticked while A.frm is only selected, so the preview is seen to follow the selection
    // and not the ticks. B.bas has no old name and adds nothing to the diff of the run.
    m_form->setTicked(1, true);
    control<QListWidget>("List1")->setCurrentRow(0);
    const std::string shown = previewShownBy([&] { control<QPushButton>("cmdPreview")->click(); });
    EXPECT_FALSE(m_form->isTicked(0));

    // Both files are read before the start, because the run rewrites them in place.
    const std::string memberBefore = m_folder.read("A.frm");
    const std::string projectBefore = m_folder.read("P.vbp");
    // Gone.bas and Locked.bas stay unticked, so the run meets neither the missing nor the
    // read-only file.
    m_form->setTicked(0, true);
    control<QPushButton>("cmdStart")->click();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().title.value_or(""), "Konvertierung erfolgreich");

    // The expected text is built from the bytes on disk before and after the run, the member first
    // and the project file after it, in the order the preview shows them.
    std::string expected = ChangeDiff({m_folder.path() / "A.frm", "A.frm", std::make_shared<std::string>(memberBefore),
                                       std::make_shared<std::string>(m_folder.read("A.frm"))}) +
                           ChangeDiff({m_folder.path() / "P.vbp", "P.vbp", std::make_shared<std::string>(projectBefore),
                                       std::make_shared<std::string>(m_folder.read("P.vbp"))});
    // Checked first, so that the removal below takes away a line end and not a character of the
    // diff.
    ASSERT_TRUE(expected.ends_with('\n'));
    expected.pop_back();  // the window shows lines, not a last line end
    EXPECT_EQ(shown, expected);
    // A.frm falls from 2 to 0 as its old names are gone; the entries the run did not touch keep
    // their marks.
    EXPECT_EQ(marks(), Entries({"0", "0", "fehlt", "1 · schreibgeschützt"})) << "recounted after the run";
}

}  // namespace
}  // namespace tulvex
