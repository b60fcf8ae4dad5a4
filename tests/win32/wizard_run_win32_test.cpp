// Conversion runs on the Windows wizard's real windows, with the system's own
// message boxes answered from a second thread as a person would answer them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "conversion/abort_requested.h"
#include "preview/predicted_changes.h"
#include "win32/preview_window.h"
#include "platform/wide_text.h"
#include "support/corpus.h"
#include "support/temp_folder.h"
#include "win32/frm_progress.h"
#include "win32/pump_events.h"
#include "win32/wizard_windows.h"
#include "wizard_face.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;
using namespace win32;

// Two old names in different spellings, so an unconverted member counts "2". The run also sets the
// case of what follows the dot: "TULVEX.init" has to become "Tulvex2.Init", not "Tulvex2.init".
const std::string kOldCode = "Private Sub UseMenu()\r\n    Tulvex.PopUp 1\r\n    TULVEX.init\r\nEnd Sub\r\n";
const std::string kNewCode = "Private Sub UseMenu()\r\n    Tulvex2.PopUp 1\r\n    Tulvex2.Init\r\nEnd Sub\r\n";
const std::string kOldReference =
    "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n";

// Used for the files written and for the contents expected, so a comparison also shows that the
// run left the class header alone.
std::string Member(const std::string& name, const std::string& code) {
    return "VERSION 1.0 CLASS\r\nAttribute VB_Name = \"" + name + "\"\r\n" + code;
}

// The count includes the project file: two converted members and a rewritten Demo.vbp make 3.
// Tests compare the whole text, line breaks included.
std::string EarlyEndNote(int changed) {
    return "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) " + std::to_string(changed) +
           " Datei(en) geändert.\r\nMit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen.";
}

// Both references: the project builds with members of either version.
bool NamesBothLibraries(const std::string& project) {
    // The "#" ties the second match to the path field of a reference line as kOldReference writes
    // it. Both searches are case-sensitive.
    return project.find("Tulvex2.dll") != std::string::npos && project.find("tulvex.dll#") != std::string::npos;
}

std::string Caption(HWND window) {
    wchar_t buffer[256] = {};
    // Reads the caption without sending WM_GETTEXT, so the watching thread does not have to wait
    // until the thread that owns the window handles a message. A caption of more than 255
    // characters is cut.
    InternalGetWindowText(window, buffer, 256);
    return WideToUtf8(buffer);
}

// Adds the conversion run to the shown main window. The pump interval is not part of the form and
// outlives it, so the fixture saves it and gives it back; otherwise one test's zero would carry
// over into the next.
class WizardRunWin32 : public WizardFace {
protected:
    void SetUp() override {
        // The base goes first: it creates the m_form that ConnectConversionRun takes.
        WizardFace::SetUp();
        ConnectConversionRun(*m_form);
        m_interval = PumpInterval();
    }
    void TearDown() override {
        SetPumpInterval(m_interval);
        WizardFace::TearDown();
    }

    // Writes Klasse10.cls, Klasse11.cls and so on, all with the same code, and a Demo.vbp that
    // names them after the old reference. The names are the same on each call, so a test that
    // calls this twice has to clear the members and their backups in between.
    fs::path writeProject(int members, const std::string& code) {
        std::string project = "Type=Exe\r\n" + kOldReference;
        for (int i = 0; i < members; ++i) {
            const std::string name = "Klasse" + std::to_string(10 + i);
            project += "Class=" + name + "; " + name + ".cls\r\n";
            m_folder.write(name + ".cls", Member(name, code));
        }
        return m_folder.write("Demo.vbp", project);
    }

    // The interval found at SetUp, put back at TearDown.
    std::chrono::nanoseconds m_interval{};
};

// The answerer has to exist before "Starten" is clicked: the click comes back only when the run is
// over and its boxes are closed, so the test's own thread cannot answer them.
TEST_F(WizardRunWin32, RunConvertsTheTickedMembersAndReports) {
    openProject(writeProject(2, kOldCode));
    click(IDC_CMDALL);

    // Atomic because the watching callback sets these on the answerer's thread while the test's
    // thread reads them.
    std::atomic<bool> progressSeen{false};
    std::atomic<bool> countShown{false};
    // Taken here, on the thread that owns the windows; the same call inside a callback would name
    // the answerer's thread.
    const DWORD ui = GetCurrentThreadId();
    BoxAnswerer answerer(
        ui, [](const SeenBox& box) { return box.buttons.empty() ? IDOK : box.buttons.front().first; },
        [&] {
            HWND progress = FindThreadWindow(ui, L"TulvexProgress");
            if (progress == nullptr) return;
            // exchange returns false just once, so the two close requests go out a single time
            // although the callback runs again and again. They are posted, so the callback does
            // not wait for the run to handle them.
            if (!progressSeen.exchange(true)) {
                // Close requests are refused while the run goes on.
                PostMessageW(progress, WM_CLOSE, 0, 0);
                PostMessageW(m_form->hwnd(), WM_CLOSE, 0, 0);
            }
            const std::string count = Caption(GetDlgItem(progress, IDC_LBLCOUNT));
            // Either caption is enough: the callback only samples the window and may miss a file
            // that is converted quickly.
            if (count == "Datei 1 von 2" || count == "Datei 2 von 2") countShown = true;
        });
    SetPumpInterval(std::chrono::nanoseconds::zero());
    click(IDC_CMDSTART);

    // The main window got a WM_CLOSE during the run too, and must still be there and be enabled
    // again.
    ASSERT_TRUE(IsWindow(m_form->hwnd()));
    EXPECT_TRUE(IsWindowEnabled(m_form->hwnd()));
    EXPECT_EQ(FindThreadWindow(ui, L"TulvexProgress"), nullptr);
    const auto boxes = answerer.seen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, m_form->hwnd());
    EXPECT_EQ(boxes[0].title, "Konvertierung erfolgreich");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Information);
    // rfind with position 0 tests the start of the text only; what follows the count is left open.
    EXPECT_EQ(boxes[0].text.rfind("2 Datei(en) wurde(n) aktualisiert.", 0), 0u) << boxes[0].text;
    ASSERT_EQ(boxes[0].buttons.size(), 1u);
    EXPECT_EQ(boxes[0].buttons[0].first, IDOK);
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(countShown);
    for (const char* name : {"Klasse10.cls", "Klasse11.cls"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_folder.read(name), Member(fs::path(name).stem().string(), kNewCode));
        EXPECT_EQ(m_folder.read(std::string("_Backup/") + name), Member(fs::path(name).stem().string(), kOldCode));
    }
    // A finished run drops the old reference altogether, unlike a run that ends early and keeps
    // both.
    EXPECT_EQ(m_folder.read("Demo.vbp").find("tulvex.dll"), std::string::npos);
}

// "Abbrechen" asks; "Nein" lets the run go on to its report, "Ja" stops it
// where it is, without a report: a note says what it had changed, while the
// window already shows it ("Wiederherstellen…" enabled), and the project
// file keeps both references for the members not converted.
TEST_F(WizardRunWin32, AbbrechenAsksAndJaStopsTheRun) {
    // Both answers run in one fixture, "Nein" first, so the end of the loop has to remove what the
    // first round left behind.
    const bool answers[] = {false, true};
    for (const bool yes : answers) {
        SCOPED_TRACE(yes ? "Ja" : "Nein");
        std::string code;
        // One old name per line: turning "Tulvex" into "Tulvex2" adds one character each time, so
        // a wholly converted member is exactly 1500 bytes longer. The size check below rests on
        // this.
        for (int line = 0; line < 1500; ++line) code += "    Tulvex.PopUp " + std::to_string(line) + "\r\n";
        const int members = 8;
        openProject(writeProject(members, code));
        click(IDC_CMDALL);

        std::atomic<bool> clicked{false};
        std::atomic<bool> restoreEnabledAtTheNote{false};
        HWND progressSeen = nullptr;
        const DWORD ui = GetCurrentThreadId();
        HWND cmdRestore = control(IDC_CMDRESTORE);
        BoxAnswerer answerer(
            ui,
            [&](const SeenBox& box) {
                if (box.text == "Wirklich abbrechen?") return yes ? IDYES : IDNO;
                // Sampled while the note is still open, which shows that the main window was
                // brought up to date before the note appeared and not after it was closed.
                if (box.title == "Konvertierung abgebrochen") restoreEnabledAtTheNote = IsWindowEnabled(cmdRestore);
                return IDOK;
            },
            [&] {
                HWND progress = FindThreadWindow(ui, L"TulvexProgress");
                if (progress == nullptr || clicked) return;
                // Waits for the third of eight files, so two members are finished when the abort
                // is asked for. If this caption is never caught, nothing is clicked and the ASSERT
                // on clicked fails.
                if (Caption(GetDlgItem(progress, IDC_LBLCOUNT)) != "Datei 3 von 8") return;
                // Set before clicked, and read by the test only after clicked was found true; that
                // order is what lets a plain HWND pass between the threads.
                progressSeen = progress;
                clicked = true;
                // Posted, not sent: a sent click would hold this callback until the question it
                // opens has been answered.
                PostMessageW(GetDlgItem(progress, IDC_CMDABORT), BM_CLICK, 0, 0);
            });
        SetPumpInterval(std::chrono::nanoseconds::zero());
        click(IDC_CMDSTART);

        ASSERT_TRUE(clicked);
        const auto boxes = answerer.seen();
        ASSERT_GE(boxes.size(), 1u);
        const SeenBox& question = boxes[0];
        EXPECT_EQ(question.text, "Wirklich abbrechen?");
        EXPECT_EQ(question.title, "Konverierung");
        EXPECT_EQ(question.icon, MsgIcon::Question);
        // The question belongs to the progress window; the note and the report belong to the main
        // window.
        EXPECT_EQ(question.owner, progressSeen);
        ASSERT_EQ(question.buttons.size(), 2u);
        EXPECT_EQ(question.buttons[0].first, IDYES);
        EXPECT_EQ(question.buttons[1].first, IDNO);
        // The system's buttons in the system's language (LANG=de_DE.UTF-8).
        EXPECT_EQ(question.captionOf(IDYES), "&Ja");
        EXPECT_EQ(question.captionOf(IDNO), "&Nein");

        int converted = 0;
        for (int i = 0; i < members; ++i) {
            const std::string name = "Klasse" + std::to_string(10 + i);
            const std::string now = m_folder.read(name + ".cls");
            // "Tulvex2.PopUp" does not contain "Tulvex.PopUp", because the 2 stands before the
            // dot. A member converted halfway still holds an old name, counts as not new, and then
            // fails the comparison with its old content.
            const bool isNew = now.find("Tulvex.PopUp") == std::string::npos;
            // Each member is its old or its whole new content.
            EXPECT_TRUE(now == Member(name, code) || (isNew && now.size() == Member(name, code).size() + 1500)) << name;
            converted += isNew ? 1 : 0;
        }
        if (yes) {
            ASSERT_EQ(boxes.size(), 2u) << "no report after an abort, only the note";
            EXPECT_EQ(boxes[1].title, "Konvertierung abgebrochen");
            EXPECT_EQ(boxes[1].icon, MsgIcon::Information);
            EXPECT_EQ(boxes[1].owner, m_form->hwnd());
            EXPECT_EQ(boxes[1].text, EarlyEndNote(converted + 1));  // the members and the project file
            EXPECT_TRUE(restoreEnabledAtTheNote);
            EXPECT_TRUE(NamesBothLibraries(m_folder.read("Demo.vbp"))) << m_folder.read("Demo.vbp");
            EXPECT_TRUE(Module1::IsAbortRequested());
            // At least the two files before "Datei 3 von 8" are converted; fewer than eight shows
            // that the run stopped and did not merely leave out its report.
            EXPECT_GE(converted, 2);
            EXPECT_LT(converted, members);
        } else {
            // The question and the usual report: after "Nein" the run converts all eight members
            // as if it had not been asked.
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].title, "Konvertierung erfolgreich");
            EXPECT_EQ(converted, members);
        }
        // Backups left from this round would bring up the "ACHTUNG!" question in the next one,
        // where boxes[0] has to be "Wirklich abbrechen?" and the count has to be two.
        for (int i = 0; i < members; ++i) fs::remove(m_folder.path() / ("Klasse" + std::to_string(10 + i) + ".cls"));
        fs::remove_all(m_folder.path() / "_Backup");
    }
}

// An error ends the run with the run's error report, which names the file and
// says what the run had changed; behind it the window shows that already, and
// the project file keeps both references.
TEST_F(WizardRunWin32, AnErrorReportNamesTheFileAndWhatChanged) {
    const fs::path project = writeProject(2, kOldCode);
    // Weg.cls is named in the project but never written. It stands last, so both other members are
    // converted before the run fails on it.
    m_folder.write("Demo.vbp", m_folder.read("Demo.vbp") + "Class=Weg; Weg.cls\r\n");
    openProject(project);
    click(IDC_CMDALL);
    HWND cmdRestore = control(IDC_CMDRESTORE);
    // Disabled before the run, so finding it enabled at the report can only come from what this
    // run changed.
    ASSERT_FALSE(IsWindowEnabled(cmdRestore));
    std::atomic<bool> restoreEnabledAtTheReport{false};
    BoxAnswerer answerer(GetCurrentThreadId(), [&](const SeenBox&) {
        restoreEnabledAtTheReport = IsWindowEnabled(cmdRestore);
        return IDOK;
    });
    click(IDC_CMDSTART);

    const auto boxes = answerer.seen();
    ASSERT_EQ(boxes.size(), 1u);
    // The 3 stands for Klasse10.cls, Klasse11.cls and Demo.vbp, which had been rewritten by the
    // time the error came.
    EXPECT_EQ(boxes[0].text, "Fehler: 53\r\nDatei nicht gefunden\r\n\r\nDatei: Weg.cls\r\n\r\n" + EarlyEndNote(3));
    EXPECT_EQ(boxes[0].icon, MsgIcon::None);
    EXPECT_TRUE(restoreEnabledAtTheReport);
    EXPECT_TRUE(NamesBothLibraries(m_folder.read("Demo.vbp"))) << m_folder.read("Demo.vbp");
    EXPECT_TRUE(IsWindowEnabled(m_form->hwnd()));
}

// Esc in a Yes/No box is "Nein", whatever the system's box returns for it:
// "ACHTUNG!" answered by Esc keeps the earlier backups and converts nothing.
TEST_F(WizardRunWin32, EscInTheOverwriteQuestionKeepsTheBackups) {
    openProject(writeProject(1, kOldCode));
    // Its content differs from what a run would back up, so an overwritten copy would show in the
    // check below.
    m_folder.write("_Backup/Klasse10.cls", "earlier copy");
    click(IDC_CMDALL);
    BoxAnswerer answerer(GetCurrentThreadId(),
                         [](const SeenBox& box) { return box.title == "ACHTUNG!" ? BoxAnswerer::kEscape : IDOK; });
    click(IDC_CMDSTART);

    const auto boxes = answerer.seen();
    ASSERT_EQ(boxes.size(), 1u) << "no final report after Esc";
    EXPECT_EQ(boxes[0].title, "ACHTUNG!");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(m_folder.read("Klasse10.cls"), Member("Klasse10", kOldCode));
    EXPECT_EQ(m_folder.read("_Backup/Klasse10.cls"), "earlier copy");
    // Nor was a backup of the project file made: after Esc the run ends before it touches
    // anything.
    EXPECT_FALSE(fs::exists(m_folder.path() / "_Backup" / "Demo.vbp"));
    EXPECT_NE(m_folder.read("Demo.vbp").find("tulvex.dll"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(m_form->hwnd()));
}

// "Wiederherstellen…" pressed with the Space bar disables itself once the
// backups are written back: the focus goes on to "Starten", and the keyboard
// keeps working.
TEST_F(WizardRunWin32, TheRestoreButtonPassesTheFocusOnWhenItDisablesItself) {
    openProject(writeProject(1, kOldCode));
    click(IDC_CMDALL);
    {
        // In a block of its own, so this answerer is gone before the next one starts watching the
        // same thread.
        BoxAnswerer report(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
        click(IDC_CMDSTART);
    }
    ASSERT_TRUE(IsWindowEnabled(control(IDC_CMDRESTORE)));
    // pressKey sends to whatever has the focus, so the button needs it first; the restore then
    // runs while pressKey pumps its messages.
    SetFocus(control(IDC_CMDRESTORE));
    {
        BoxAnswerer answerer(GetCurrentThreadId(),
                             [](const SeenBox& box) { return box.icon == MsgIcon::Question ? IDYES : IDOK; });
        pressKey(VK_SPACE);
        // Two boxes: the question, answered with "Ja", and the report.
        ASSERT_EQ(answerer.seen().size(), 2u);
    }
    EXPECT_EQ(m_folder.read("Klasse10.cls"), Member("Klasse10", kOldCode));
    ASSERT_FALSE(IsWindowEnabled(control(IDC_CMDRESTORE)));
    EXPECT_EQ(GetFocus(), control(IDC_CMDSTART));
    // A disabled window gets no keyboard input, so had the focus stayed on the restore button, Tab
    // would do nothing. Moving on to the next control shows that the keys still arrive.
    pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), control(IDC_CMDEXIT));
}

// Reads a list box entry by entry. The preview test calls it from the answerer's thread, where
// each SendMessageW waits for the window's own thread to reply. A null handle gives a count of 0
// and so an empty result.
std::vector<std::string> ListTexts(HWND list) {
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        texts.push_back(WideToUtf8(text));
    }
    return texts;
}

// Each entry shows at its right how many old names its code holds, or why its
// file cannot be converted; a run makes the counts new.
TEST_F(WizardRunWin32, EntriesShowTheirCountsAndARunRenewsThem) {
    const fs::path project = writeProject(2, kOldCode);
    m_folder.write("Demo.vbp", m_folder.read("Demo.vbp") + "Class=Weg; Weg.cls\r\n");
    openProject(project);
    HWND list = control(IDC_LIST1);
    // Makes the list paint at once, before the marks drawn beside its entries are read.
    UpdateWindow(list);
    ASSERT_EQ(entryShown(2), "Weg.cls");
    // The two are "Tulvex.PopUp" and "TULVEX.init" in kOldCode; the count ignores case.
    EXPECT_EQ(m_form->markPainted(0), "2");
    EXPECT_EQ(m_form->markPainted(1), "2");
    EXPECT_EQ(m_form->markPainted(2), "fehlt");

    // Only the first entry is ticked. The second must keep its count of 2, and the missing Weg.cls
    // stays out of the run, which would otherwise end with an error.
    m_form->state().setTicked(0, true);
    BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
    click(IDC_CMDSTART);
    UpdateWindow(list);
    EXPECT_EQ(m_form->markPainted(0), "0");
    EXPECT_EQ(m_form->markPainted(1), "2");
    EXPECT_EQ(entryShown(0), "Klasse10.cls");  // the entry's text stays its path
}

// A double click on an entry (not on its box) opens the preview; the tick
// stays as it was, and the preview is what the run then does.
TEST_F(WizardRunWin32, PreviewShowsWhatTheRunThenDoes) {
    openProject(writeProject(1, kOldCode));
    HWND list = control(IDC_LIST1);
    EXPECT_FALSE(IsWindowEnabled(control(IDC_CMDPREVIEW)));
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // In the list's client coordinates: 60 pixels from the left edge, beyond the tick box, and
    // halfway down the row.
    const LPARAM onText = MAKELPARAM(item.left + 60, (item.top + item.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, onText);
    PostMessageW(list, WM_LBUTTONUP, 0, onText);
    PumpWaiting();
    // The single click selected the entry, and that is what enables "Vorschau…".
    EXPECT_TRUE(IsWindowEnabled(control(IDC_CMDPREVIEW)));

    std::vector<std::string> diff;
    std::vector<std::string> warnings;
    std::vector<SeenBox> boxes;
    {
        // One watcher at a time: a second one would answer the next window too.
        BoxAnswerer answerer(GetCurrentThreadId(), [&](const SeenBox& seen) {
            // Read while the preview is still open, because its lists go when it closes.
            diff = ListTexts(GetDlgItem(seen.box, IDC_TXTDIFF));
            warnings = ListTexts(GetDlgItem(seen.box, IDC_LSTWARNINGS));
            return IDOK;
        });
        // The system makes a double click of a second press soon after the first.
        PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, onText);
        PostMessageW(list, WM_LBUTTONUP, 0, onText);
        // Posted presses are not turned into a double click by the system, so the second press is
        // given as WM_LBUTTONDBLCLK outright.
        PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, onText);
        PostMessageW(list, WM_LBUTTONUP, 0, onText);
        PumpWaiting();
        boxes = answerer.seen();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Vorschau: Klasse10.cls");
    EXPECT_EQ(boxes[0].owner, m_form->hwnd());
    EXPECT_EQ(boxes[0].captionOf(IDOK), "S&chließen");
    // Neither the single nor the double click on the text may change the tick.
    EXPECT_FALSE(m_form->state().isTicked(0));
    EXPECT_EQ(warnings, std::vector<std::string>({"(keine)"}));
    EXPECT_GT(diff.size(), 5u);

    // "Vorschau…" shows the same.
    std::vector<std::string> again;
    {
        BoxAnswerer second(GetCurrentThreadId(), [&](const SeenBox& seen) {
            again = ListTexts(GetDlgItem(seen.box, IDC_TXTDIFF));
            // Closed with IDCANCEL this time, where the first preview was closed with IDOK.
            return IDCANCEL;
        });
        // Alt+V is the button's mnemonic, so the preview opens without the button having the
        // focus.
        pressAltKey('v');
    }
    EXPECT_EQ(again, diff);

    // Kept now, because the run overwrites the file and the diff below needs both states.
    const std::string before = m_folder.read("Klasse10.cls");
    m_form->state().setTicked(0, true);
    {
        BoxAnswerer report(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
        click(IDC_CMDSTART);
    }
    // Built from the file as it was and as the run left it, not from a prediction, so the preview
    // is measured against the real result.
    const PredictedChange real{m_folder.path() / "Klasse10.cls", "Klasse10.cls",
                               std::make_shared<const std::string>(before),
                               std::make_shared<const std::string>(m_folder.read("Klasse10.cls"))};
    std::string shown;
    for (const auto& line : diff) shown += line + "\n";
    // Searched for, not compared as a whole: the preview may show other lines around the diff.
    EXPECT_NE(shown.find(ChangeDiff(real)), std::string::npos) << shown << "\n---\n" << ChangeDiff(real);
}

// "Wiederherstellen…" is enabled by backups a restore would write back; it
// asks, restores with the progress window and reports.
TEST_F(WizardRunWin32, RestoreButtonPutsTheOriginalsBack) {
    const fs::path project = writeProject(2, kOldCode);
    const std::string originalProject = m_folder.read("Demo.vbp");
    openProject(project);
    // Nothing has been backed up yet, so there is nothing to write back.
    EXPECT_FALSE(IsWindowEnabled(control(IDC_CMDRESTORE)));
    click(IDC_CMDALL);
    {
        BoxAnswerer report(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
        click(IDC_CMDSTART);
    }
    // Without a converted member, the comparisons after the restore would hold even if the restore
    // did nothing.
    ASSERT_EQ(m_folder.read("Klasse10.cls"), Member("Klasse10", kNewCode));
    ASSERT_TRUE(IsWindowEnabled(control(IDC_CMDRESTORE)));

    std::atomic<bool> progressSeen{false};
    const DWORD ui = GetCurrentThreadId();
    BoxAnswerer answerer(
        ui, [](const SeenBox& box) { return box.icon == MsgIcon::Question ? IDYES : IDOK; },
        [&] {
            if (FindThreadWindow(ui, L"TulvexProgress") != nullptr) progressSeen = true;
        });
    SetPumpInterval(std::chrono::nanoseconds::zero());
    pressAltKey('w');

    const auto boxes = answerer.seen();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Wiederherstellen");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Question);
    // The members as the run counted them; the project file on a line of its own.
    EXPECT_EQ(boxes[0].text.rfind("Sollen 2 Datei(en) aus den Sicherungskopien", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("\r\nDie Projektdatei Demo.vbp wird ebenfalls wiederhergestellt."), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].captionOf(IDYES), "&Ja");
    EXPECT_EQ(boxes[1].title, "Wiederherstellung abgeschlossen");
    EXPECT_EQ(boxes[1].icon, MsgIcon::Information);
    // The project file is reported by name and not counted: three files are written back, but the
    // text says 2.
    EXPECT_EQ(boxes[1].text, "2 Datei(en) wurde(n) wiederhergestellt.\r\nProjektdatei wiederhergestellt: Demo.vbp");
    EXPECT_EQ(boxes[1].owner, m_form->hwnd());
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(m_folder.read("Klasse10.cls"), Member("Klasse10", kOldCode));
    EXPECT_EQ(m_folder.read("Klasse11.cls"), Member("Klasse11", kOldCode));
    EXPECT_EQ(m_folder.read("Demo.vbp"), originalProject);
    // With the originals back in place no backup differs any more, so the button goes off again.
    EXPECT_FALSE(IsWindowEnabled(control(IDC_CMDRESTORE)));
    EXPECT_TRUE(IsWindowEnabled(m_form->hwnd()));
}

// A project on a network share, chosen by its network path: the wizard
// shows that path, counts the old names, converts and restores there (Wine
// maps the share to a folder; test-windows.sh prepares it).
TEST_F(WizardRunWin32, AProjectOnANetworkShareRunsAndRestoresThere) {
    const char* share = std::getenv("TULVEX_TEST_SHARE");
    if (share == nullptr) {
        GTEST_SKIP() << "TULVEX_TEST_SHARE not set (test-windows.sh maps a network share for Wine); skipped";
    }
    // A folder on the share takes the place of m_folder, so every path in this test is a network
    // path.
    TempFolder folder{fs::path(Utf8ToWide(share))};
    folder.write("Klasse10.cls", Member("Klasse10", kOldCode));
    const std::string project = "Type=Exe\r\n" + kOldReference + "Class=Klasse10; Klasse10.cls\r\n";
    const fs::path path = folder.write("Demo.vbp", project);
    // The literal is two backslashes, the start of a network path; a drive letter here would mean
    // the share was not really used.
    ASSERT_EQ(path.wstring().rfind(L"\\\\", 0), 0u) << WideToUtf8(path.wstring());

    openProject(path);
    EXPECT_EQ(WindowTextUtf8(control(IDC_TXTPROJECT)), WideToUtf8(path.wstring()));
    EXPECT_EQ(entryShown(0), "Klasse10.cls");
    EXPECT_EQ(m_form->markPainted(0), "2");
    click(IDC_CMDALL);
    {
        BoxAnswerer report(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
        click(IDC_CMDSTART);
        const auto boxes = report.seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("1 Datei(en) wurde(n) aktualisiert.", 0), 0u) << boxes[0].text;
    }
    EXPECT_EQ(folder.read("Klasse10.cls"), Member("Klasse10", kNewCode));
    EXPECT_EQ(folder.read("_Backup/Klasse10.cls"), Member("Klasse10", kOldCode));

    BoxAnswerer answerer(GetCurrentThreadId(),
                         [](const SeenBox& box) { return box.icon == MsgIcon::Question ? IDYES : IDOK; });
    pressAltKey('w');
    // Checked before the report is read as the second box.
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[1].text,
              "1 Datei(en) wurde(n) wiederhergestellt.\r\nProjektdatei wiederhergestellt: Demo.vbp");
    EXPECT_EQ(folder.read("Klasse10.cls"), Member("Klasse10", kOldCode));
    EXPECT_EQ(folder.read("Demo.vbp"), project);
}

// The same project converted by the console tool on Linux (test-windows.sh
// prepares both copies): the wizard under Windows writes the very same bytes.
TEST_F(WizardRunWin32, CorpusProjectGivesTheBytesOfTheLinuxRun) {
    const char* prepared = std::getenv("TULVEX_WIZARD_COMPARE");
    if (prepared == nullptr || *prepared == '\0') {
        GTEST_SKIP() << "TULVEX_WIZARD_COMPARE not set (test-windows.sh prepares the Linux run); skipped";
    }
    // Wine shows the Linux root directory as drive Z:, so a prepared path such as /tmp/x becomes
    // Z:/tmp/x.
    const fs::path root = fs::path(std::string("Z:") + prepared);
    const fs::path input = m_folder.path() / "input";
    // The run works on a copy, since it rewrites files in place and adds backups.
    fs::copy(root / "input", input, fs::copy_options::recursive);
    const char* project = std::getenv("TULVEX_WIZARD_PROJECT");
    ASSERT_NE(project, nullptr);
    openProject(input / project);
    ASSERT_GT(m_form->state().entryCount(), 0);
    click(IDC_CMDALL);
    BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
    click(IDC_CMDSTART);
    const auto boxes = answerer.seen();
    // A single box, the report: any error or overwrite question would make it two or change the
    // title.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Konvertierung erfolgreich");

    const fs::path expected = root / "expected";
    int compared = 0;
    // First direction: whatever the Linux run produced must exist here with the same bytes. This
    // alone would miss files that only the Windows run wrote.
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
        const fs::path relative = fs::relative(entry.path(), expected);
        SCOPED_TRACE(relative.string());
        if (entry.is_directory()) {
            EXPECT_TRUE(fs::is_directory(input / relative));
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(input / relative));
        EXPECT_TRUE(ReadBytes(input / relative) == ReadBytes(entry.path()));
        ++compared;
    }
    // Second direction: nothing may exist here that the Linux run did not produce.
    for (const auto& entry : fs::recursive_directory_iterator(input)) {
        EXPECT_TRUE(fs::exists(expected / fs::relative(entry.path(), input))) << entry.path().string();
    }
    // An empty expected folder would pass the first loop without comparing anything.
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace tulvex::test
