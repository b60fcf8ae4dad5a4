// The Windows wizard's main window, driven by window messages as the mouse
// and the keyboard would drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "platform/wide_text.h"
#include "win32/group_choice_window.h"
#include "wizard/form_design.h"
#include "wizard_face.h"

namespace tulvex::test {
namespace {

using namespace win32;

std::string Text(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return WideToUtf8(buffer);
}

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

class Form1Win32 : public WizardFace {
protected:
    std::filesystem::path writeProject(const std::string& name, const std::string& members) {
        return m_folder.write(name, "Type=Exe\r\n" + members + "Startup=\"Form1\"\r\n");
    }
};

TEST_F(Form1Win32, StartsAsDesigned) {
    EXPECT_EQ(Text(m_form->hwnd()), "Tulvex 2.0 - Upgrade-Wizard");
    EXPECT_NE(SendMessageW(m_form->hwnd(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(m_form->hwnd(), WM_GETICON, ICON_SMALL, 0), 0);
    // A fixed frame: no sizing border, no maximise button.
    EXPECT_EQ(Style(m_form->hwnd()) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(Style(m_form->hwnd()) & WS_MINIMIZEBOX, 0);

    const struct {
        Form1Control id;
        const char* caption;
        bool enabled;
    } controls[] = {
        {IDC_LABEL1_0, "&Projektdatei:", true},
        {IDC_TXTPROJECT, "", true},
        {IDC_LIST1, "", true},
        {IDC_CMDALL, "Alle Dateien", false},
        {IDC_LABEL1_1, "&Einstellungen:", true},
        {IDC_CMDSTART, "&Starten", false},
        {IDC_CMDEXIT, "&Beenden", true},
        {IDC_LABEL2, "Tulvex 2.0 Upgrade-Wizard", true},
        {IDC_CMDPREVIEW, "&Vorschau…", false},
        {IDC_CMDRESTORE, "&Wiederherstellen…", false},
        {IDC_CHKBACKUP, "Kopie der Originaldateien im Ordner \"_Backup\" erstellen", true},
        {IDC_LABEL3, design::form1::kLabel3Caption, true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.caption);
        ASSERT_NE(control(c.id), nullptr);
        EXPECT_EQ(Text(control(c.id)), c.caption);
        EXPECT_EQ(IsWindowEnabled(control(c.id)) != 0, c.enabled);
    }
    EXPECT_EQ(SendMessageW(control(IDC_CHKBACKUP), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_NE(Style(control(IDC_TXTPROJECT)) & ES_READONLY, 0);
    EXPECT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), 0);
    // The list keeps the state's order and its designed height.
    EXPECT_EQ(Style(control(IDC_LIST1)) & LBS_SORT, 0);
    EXPECT_NE(Style(control(IDC_LIST1)) & LBS_NOINTEGRALHEIGHT, 0);
    // The open button shows its picture.
    EXPECT_NE(SendMessageW(control(IDC_CMDOPEN), BM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_NE(SendMessageW(control(IDC_IMAGE1), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_EQ(GetFocus(), control(IDC_TXTPROJECT));
    EXPECT_FALSE(m_form->isBusy());
}

TEST_F(Form1Win32, NoControlIsTheDefaultOrCancelButton) {
    // The dialog navigation sends ID 1 for Enter and ID 2 for Esc.
    for (HWND child = GetWindow(m_form->hwnd(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        EXPECT_NE(GetDlgCtrlID(child), IDOK);
        EXPECT_NE(GetDlgCtrlID(child), IDCANCEL);
        EXPECT_EQ(SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0) << GetDlgCtrlID(child);
    }
}

TEST_F(Form1Win32, EveryControlHasTheDesignFont) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto height = [dpi](double points) { return -static_cast<LONG>(std::nearbyint(points * dpi / 72.0)); };
    const struct {
        Form1Control id;
        double points;
        LONG weight;
    } controls[] = {
        {IDC_LABEL1_0, 8.25, FW_NORMAL}, {IDC_TXTPROJECT, 8.25, FW_NORMAL}, {IDC_LIST1, 8.25, FW_NORMAL},
        {IDC_CMDALL, 8.25, FW_NORMAL},   {IDC_LABEL1_1, 8.25, FW_NORMAL},   {IDC_CHKBACKUP, 8.25, FW_NORMAL},
        {IDC_CMDSTART, 8.25, FW_NORMAL}, {IDC_CMDEXIT, 8.25, FW_NORMAL},    {IDC_LABEL3, 8.25, FW_NORMAL},
        {IDC_LABEL2, 9.75, FW_BOLD},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(static_cast<int>(c.id));
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control(c.id), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW requested{};
        ASSERT_NE(GetObjectW(font, sizeof(requested), &requested), 0);
        // What the window asks for; Wine shows a substitute where Verdana is missing.
        EXPECT_EQ(WideToUtf8(requested.lfFaceName), "Verdana");
        EXPECT_EQ(requested.lfHeight, height(c.points));
        EXPECT_EQ(requested.lfWeight, c.weight);
    }
}

TEST_F(Form1Win32, ListShowsTheProjectInListOrderOrThePlaceholder) {
    const auto withMembers = writeProject("Demo.vbp", "Form=Zeta.frm\r\nModule=M; alpha.bas\r\nClass=C; Beta.cls\r\n");
    const auto empty = writeProject("Leer.vbp", "");
    const struct {
        std::filesystem::path project;
        std::vector<std::string> entries;
        bool enabled;
    } cases[] = {
        {withMembers, {"alpha.bas", "Beta.cls", "Zeta.frm"}, true},
        {empty, {"(keine Dateien vorhanden)"}, false},
        // Members again after none: the placeholder goes, everything is enabled.
        {withMembers, {"alpha.bas", "Beta.cls", "Zeta.frm"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project.string());
        openProject(c.project);
        EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8(c.project.wstring()));
        ASSERT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), static_cast<LRESULT>(c.entries.size()));
        for (std::size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(entryShown(static_cast<int>(i)), c.entries[i]);
        EXPECT_EQ(IsWindowEnabled(control(IDC_LIST1)) != 0, c.enabled);
        EXPECT_EQ(IsWindowEnabled(control(IDC_CMDALL)) != 0, c.enabled);
        EXPECT_EQ(IsWindowEnabled(control(IDC_CMDSTART)) != 0, c.enabled);
        EXPECT_EQ(m_form->state().tickedCount(), 0);
        EXPECT_FALSE(m_form->isBusy());
    }
}

TEST_F(Form1Win32, CancelInTheDialogLeavesTheWindowAsItWas) {
    const auto project = writeProject("Demo.vbp", "Form=A.frm\r\nForm=B.frm\r\n");
    openProject(project);
    m_form->state().setTicked(1, true);
    m_form->projectPathChosen("");
    PumpWaiting();
    EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8(project.wstring()));
    EXPECT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), 2);
    EXPECT_TRUE(m_form->state().isTicked(1));
}

TEST_F(Form1Win32, EntriesAreTickedByTheirBoxTheSpaceBarAndAlleDateien) {
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\nForm=B.frm\r\nForm=C.frm\r\n"));
    HWND list = control(IDC_LIST1);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const int middle = (item.top + item.bottom) / 2;
    const auto clickAt = [&](int x) {
        PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, middle));
        PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, middle));
        PumpWaiting();
    };
    // A click on the text selects the entry and leaves its tick.
    clickAt(item.left + 60);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(m_form->state().isTicked(1));
    // A click on the box ticks it, a second one unticks it.
    clickAt(item.left + 5);
    EXPECT_TRUE(m_form->state().isTicked(1));
    clickAt(item.left + 5);
    EXPECT_FALSE(m_form->state().isTicked(1));

    // The space bar ticks the entry with the focus.
    SetFocus(list);
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    // TranslateMessage makes the character of the key press.
    PostMessageW(list, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageW(list, WM_KEYUP, VK_SPACE, 1 | (1u << 30) | (1u << 31));
    PumpWaiting();
    EXPECT_TRUE(m_form->state().isTicked(2));
    EXPECT_EQ(m_form->state().tickedCount(), 1);

    click(IDC_CMDALL);
    EXPECT_EQ(m_form->state().tickedCount(), 3);
    EXPECT_FALSE(m_form->isBusy());
}

TEST_F(Form1Win32, AccessKeysMoveTheFocusOrClickWhileEnabled) {
    int starts = 0;
    m_form->setStartHandler([&] { ++starts; });
    SetFocus(control(IDC_CMDEXIT));

    // E moves the focus to the backup option and leaves its tick alone.
    pressAltKey('e');
    EXPECT_EQ(GetFocus(), control(IDC_CHKBACKUP));
    EXPECT_EQ(SendMessageW(control(IDC_CHKBACKUP), BM_GETCHECK, 0, 0), BST_CHECKED);
    pressAltKey('P');
    EXPECT_EQ(GetFocus(), control(IDC_TXTPROJECT));
    // S does nothing while "Starten" is disabled, and clicks it once enabled.
    pressAltKey('s');
    EXPECT_EQ(starts, 0);
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\n"));
    pressAltKey('s');
    EXPECT_EQ(starts, 1);
}

TEST_F(Form1Win32, EnterAndEscDoNothing) {
    int starts = 0;
    bool closed = false;
    m_form->setStartHandler([&] { ++starts; });
    m_form->setClosedHandler([&] { closed = true; });
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\n"));
    for (Form1Control focus : {IDC_CMDEXIT, IDC_CMDSTART, IDC_CHKBACKUP, IDC_TXTPROJECT}) {
        SCOPED_TRACE(static_cast<int>(focus));
        SetFocus(control(focus));
        pressKey(VK_RETURN);
        pressKey(VK_ESCAPE);
        EXPECT_FALSE(closed);
        EXPECT_EQ(starts, 0);
        EXPECT_EQ(SendMessageW(control(IDC_CHKBACKUP), BM_GETCHECK, 0, 0), BST_CHECKED);
    }
    // Tab still moves on; Alt+B ends the program.
    SetFocus(control(IDC_CMDSTART));
    pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), control(IDC_CMDEXIT));
    pressAltKey('b');
    EXPECT_TRUE(closed);
}

TEST_F(Form1Win32, TabFollowsTheDesignedFocusOrder) {
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\n"));
    SetFocus(control(IDC_TXTPROJECT));
    // With an entry selected, "Vorschau…" takes part too.
    SendMessageW(control(IDC_LIST1), LB_SETCURSEL, 0, 0);
    SendMessageW(m_form->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LIST1, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control(IDC_LIST1)));
    ASSERT_TRUE(IsWindowEnabled(control(IDC_CMDPREVIEW)));
    SetFocus(control(IDC_TXTPROJECT));
    // The two added buttons follow the check box along the bottom row.
    for (Form1Control next : {IDC_CMDOPEN, IDC_LIST1, IDC_CMDALL, IDC_CHKBACKUP, IDC_CMDPREVIEW, IDC_CMDSTART,
                              IDC_CMDEXIT, IDC_TXTPROJECT}) {
        pressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), control(next)) << static_cast<int>(next);
    }
    // The order of every control that can take the focus, "Wiederherstellen…"
    // (disabled here) among them.
    std::vector<int> order;
    for (HWND child = GetWindow(m_form->hwnd(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (Style(child) & WS_TABSTOP) order.push_back(GetDlgCtrlID(child));
    }
    EXPECT_EQ(order, std::vector<int>({IDC_TXTPROJECT, IDC_CMDOPEN, IDC_LIST1, IDC_CMDALL, IDC_CHKBACKUP,
                                       IDC_CMDPREVIEW, IDC_CMDRESTORE, IDC_CMDSTART, IDC_CMDEXIT}));
}

// Only Alt with the letter is an access key: a plain letter does nothing
// wherever the focus is, and the Space bar still presses the focused button.
TEST_F(Form1Win32, PlainLettersAreNoAccessKeys) {
    int starts = 0;
    bool closed = false;
    m_form->setStartHandler([&] { ++starts; });
    m_form->setClosedHandler([&] { closed = true; });
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\n"));
    // With an entry selected "Vorschau…" is enabled too.
    SendMessageW(control(IDC_LIST1), LB_SETCURSEL, 0, 0);
    SendMessageW(m_form->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LIST1, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control(IDC_LIST1)));
    ASSERT_TRUE(IsWindowEnabled(control(IDC_CMDPREVIEW)));
    BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDCANCEL; });
    for (Form1Control focus : {IDC_CMDEXIT, IDC_CMDSTART, IDC_CHKBACKUP, IDC_CMDALL, IDC_CMDPREVIEW, IDC_CMDOPEN}) {
        SCOPED_TRACE(static_cast<int>(focus));
        SetFocus(control(focus));
        for (UINT letter : {'S', 'V', 'W', 'E', 'P', 'B'}) pressKey(letter);
        EXPECT_EQ(GetFocus(), control(focus));
        EXPECT_EQ(starts, 0);
        EXPECT_FALSE(closed);
        EXPECT_EQ(SendMessageW(control(IDC_CHKBACKUP), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_TRUE(answerer.seen().empty()) << answerer.seen().front().title;
    }
    SetFocus(control(IDC_CMDSTART));
    pressKey(VK_SPACE);
    EXPECT_EQ(starts, 1);
    SetFocus(control(IDC_CHKBACKUP));
    pressKey(VK_SPACE);
    EXPECT_EQ(SendMessageW(control(IDC_CHKBACKUP), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// A control disabled while it has the focus hands it to the next control of
// the focus order that can take it.
TEST_F(Form1Win32, ADisabledControlPassesTheFocusOn) {
    const auto demo = writeProject("Demo.vbp", "Form=A.frm\r\n");
    const auto empty = writeProject("Leer.vbp", "");
    const struct {
        Form1Control focus;
        Form1Control next;  // once a project without members is read
    } cases[] = {
        {IDC_LIST1, IDC_CHKBACKUP},
        {IDC_CMDALL, IDC_CHKBACKUP},
        {IDC_CMDPREVIEW, IDC_CMDEXIT},
        {IDC_CMDSTART, IDC_CMDEXIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.focus));
        openProject(demo);
        SendMessageW(control(IDC_LIST1), LB_SETCURSEL, 0, 0);
        SendMessageW(m_form->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LIST1, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control(IDC_LIST1)));
        SetFocus(control(c.focus));
        ASSERT_EQ(GetFocus(), control(c.focus));
        openProject(empty);
        ASSERT_FALSE(IsWindowEnabled(control(c.focus)));
        EXPECT_EQ(GetFocus(), control(c.next));
    }
}

// The count stands in a column of its own; a long entry is cut in the middle
// beside it, so that its file name stays readable.
TEST_F(Form1Win32, LongEntriesAreCutInTheMiddleBesideTheirCount) {
    const std::string longFolder =
        "Ein\\sehr\\tief\\verschachtelter\\Ordner\\mit\\vielen\\Ebenen\\darunter\\und\\noch\\weiteren\\Unterordnern";
    const struct {
        std::string entry;
        std::string code;
        std::string mark;
        bool cut;
    } cases[] = {
        {"kurz.bas", "Attribute VB_Name = \"kurz\"\r\nTulvex.PopUp\r\n", "1", false},
        {longFolder + "\\modKundenverwaltung.bas",
         "Attribute VB_Name = \"modKunden\"\r\nTulvex.PopUp\r\nTulvex.Init\r\nTulvex.Version\r\n", "3", true},
        {longFolder + "\\Fehlt.cls", "", "fehlt", true},
    };
    std::string members;
    for (const auto& c : cases) {
        members += "Module=M; " + c.entry + "\r\n";
        if (!c.code.empty()) m_folder.write(c.entry, c.code);
    }
    openProject(writeProject("Demo.vbp", members));
    HWND list = control(IDC_LIST1);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RECT client{};
    GetClientRect(list, &client);
    std::vector<Form1::PaintedEntry> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        int i = 0;
        while (i < static_cast<int>(std::size(cases)) && entryShown(i) != c.entry) ++i;
        ASSERT_LT(i, static_cast<int>(std::size(cases)));
        const Form1::PaintedEntry painted = m_form->entryPainted(i);
        shown.push_back(painted);
        EXPECT_EQ(painted.mark, c.mark);
        // The text ends left of the marks' column, which ends inside the list.
        EXPECT_LE(painted.textRect.right, painted.markRect.left);
        EXPECT_LE(painted.markRect.right, client.right);
        if (!c.cut) {
            EXPECT_EQ(painted.text, c.entry);
            continue;
        }
        const std::string fileName = c.entry.substr(c.entry.rfind('\\') + 1);
        EXPECT_NE(painted.text, c.entry);
        EXPECT_NE(painted.text.find("..."), std::string::npos) << painted.text;
        ASSERT_GE(painted.text.size(), fileName.size());
        EXPECT_EQ(painted.text.substr(painted.text.size() - fileName.size()), fileName) << painted.text;
    }
    // The column is as wide as the widest mark: every text stops at the same place.
    ASSERT_EQ(shown.size(), std::size(cases));
    EXPECT_EQ(shown[0].markRect.left, shown[1].markRect.left);
    EXPECT_EQ(shown[0].markRect.left, shown[2].markRect.left);
}

// The open dialog's file name box opens empty: a name typed into it, wherever
// the caret was put, is all it holds, and opens the project.
TEST_F(Form1Win32, TheOpenDialogsFileNameBoxOpensEmpty) {
    const auto project = writeProject("Sonder.vbp", "Form=A.frm\r\n");
    std::optional<std::string> shownFirst;
    {
        BoxAnswerer answerer(GetCurrentThreadId(), [&](const SeenBox& seen) {
            HWND box = nullptr;
            EnumChildWindows(
                seen.box,
                [](HWND child, LPARAM found) -> BOOL {
                    wchar_t cls[16] = {};
                    GetClassNameW(child, cls, 16);
                    if (!IsWindowVisible(child) || std::wstring(cls) != L"Edit") return TRUE;
                    *reinterpret_cast<HWND*>(found) = child;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (box == nullptr) return IDCANCEL;
            shownFirst = Text(box);
            // Typed after a click towards the box's right end. The dialog
            // remembers the folder of its last use, so the name is the full path.
            SendMessageW(box, EM_SETSEL, 40, 40);
            for (const wchar_t c : project.wstring()) PostMessageW(box, WM_CHAR, static_cast<WPARAM>(c), 1);
            return IDOK;
        });
        SetFocus(control(IDC_CMDOPEN));
        pressKey(VK_SPACE);
        EXPECT_EQ(answerer.seen().size(), 1u);
    }
    ASSERT_TRUE(shownFirst.has_value()) << "no file name box found";
    EXPECT_EQ(*shownFirst, "");
    EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8(project.wstring()));
    EXPECT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), 1);
}

// A double click on an entry's box is two clicks on the box: it ticks and
// unticks and opens no preview.
TEST_F(Form1Win32, ADoubleClickOnTheBoxOnlyTicksAndUnticks) {
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\n"));
    HWND list = control(IDC_LIST1);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const LPARAM onBox = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDCANCEL; });
    std::vector<bool> ticks;
    for (UINT press : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
        PostMessageW(list, press, MK_LBUTTON, onBox);
        PostMessageW(list, WM_LBUTTONUP, 0, onBox);
        PumpWaiting();
        ticks.push_back(m_form->state().isTicked(0));
    }
    EXPECT_EQ(ticks, std::vector<bool>({true, false}));
    EXPECT_TRUE(answerer.seen().empty());
}

// No button looks like the default, Enter pressing none: not after Enter on a
// button, an access key, Tab along the buttons, or the open dialog.
TEST_F(Form1Win32, NoButtonLooksLikeTheDefault) {
    openProject(writeProject("Demo.vbp", "Form=A.frm\r\n"));
    const auto defaultLooking = [&] {
        std::vector<int> found;
        for (HWND child = GetWindow(m_form->hwnd(), GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            const bool push = (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
            const bool style = (Style(child) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                               (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
            if (push || style) found.push_back(GetDlgCtrlID(child));
        }
        return found;
    };
    SetFocus(control(IDC_CMDALL));
    pressKey(VK_RETURN);
    EXPECT_EQ(defaultLooking(), std::vector<int>()) << "after Enter on Alle Dateien";
    pressAltKey('e');
    EXPECT_EQ(defaultLooking(), std::vector<int>()) << "after Alt+E";
    // Reached by Tab, a button neither looks like the default nor is pressed by Enter.
    int starts = 0;
    bool closed = false;
    m_form->setStartHandler([&] { ++starts; });
    m_form->setClosedHandler([&] { closed = true; });
    {
        BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDCANCEL; });
        SetFocus(control(IDC_TXTPROJECT));
        for (int i = 0; i < 9 && !closed; ++i) {
            pressKey(VK_TAB);
            EXPECT_EQ(defaultLooking(), std::vector<int>()) << "Tab " << i;
            pressKey(VK_RETURN);
        }
        EXPECT_TRUE(answerer.seen().empty());
    }
    EXPECT_EQ(starts, 0);
    ASSERT_FALSE(closed);
    {
        // The open dialog, cancelled.
        BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDCANCEL; });
        SetFocus(control(IDC_CMDOPEN));
        pressKey(VK_SPACE);
        EXPECT_EQ(answerer.seen().size(), 1u);
    }
    PumpWaiting();
    EXPECT_EQ(defaultLooking(), std::vector<int>()) << "after the open dialog";
}

// A project group offers its projects in a choice window; "OK" loads the one
// picked, "Abbrechen" and the close box leave everything as it was.
TEST_F(Form1Win32, AGroupOffersItsProjectsInAChoiceWindow) {
    const auto demo = writeProject("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\n");
    writeProject("Kasse.vbp", "Form=k.frm\r\n");
    const auto lager = writeProject("Lager.vbp", "Form=l1.frm\r\nForm=l2.frm\r\n");
    const auto group = m_folder.write(
        "Shop.vbg", "VBGROUP 5.0\r\nStartupProject=Kasse.vbp\r\nProject=Weg.vbp\r\nProject=Lager.vbp\r\n");
    openProject(demo);
    m_form->state().setTicked(1, true);

    const struct {
        const char* name;
        int answer;  // the button pressed after picking row 2
    } cases[] = {{"Abbrechen", IDCANCEL}, {"close box", 0}, {"OK", IDOK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> items;
        int initial = -2;
        std::vector<bool> okEnabled;
        std::vector<int> highlighted;
        BoxAnswerer answerer(GetCurrentThreadId(), [&](const SeenBox& seen) {
            HWND box = seen.box;
            HWND list = GetDlgItem(box, IDC_CHOICE_LIST);
            const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t text[256] = {};
                SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                items.push_back(WideToUtf8(text));
            }
            initial = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
            for (int row : {0, 1, 2}) {
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
                SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_CHOICE_LIST, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list));
                okEnabled.push_back(IsWindowEnabled(GetDlgItem(box, IDOK)) != 0);
                highlighted.push_back(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
            }
            // Upwards from the last row the missing project is passed over too.
            SendMessageW(list, LB_SETCURSEL, 1, 0);
            SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_CHOICE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            highlighted.push_back(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
            SendMessageW(list, LB_SETCURSEL, 2, 0);
            SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_CHOICE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            if (c.answer == 0) {
                PostMessageW(box, WM_CLOSE, 0, 0);
                return IDCANCEL;  // the same as the close box, should the close not be taken
            }
            return c.answer;
        });
        m_form->projectPathChosen(WideToUtf8(group.wstring()));
        PumpWaiting();

        const auto boxes = answerer.seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Projekt auswählen");
        EXPECT_EQ(boxes[0].owner, m_form->hwnd());
        EXPECT_NE(boxes[0].text.find("Shop.vbg"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].captionOf(IDOK), "OK");
        EXPECT_EQ(boxes[0].captionOf(IDCANCEL), "Abbrechen");
        EXPECT_EQ(items,
                  std::vector<std::string>({"Kasse.vbp (Startprojekt)", "Weg.vbp (nicht gefunden)", "Lager.vbp"}));
        EXPECT_EQ(initial, 0);
        // The project that is not found is never highlighted: the selection
        // goes on past it in the direction it came from.
        EXPECT_EQ(highlighted, std::vector<int>({0, 2, 2, 0}));
        EXPECT_EQ(okEnabled, std::vector<bool>({true, true, true}));
        if (c.answer == IDOK) {
            EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8(lager.wstring()));
            ASSERT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), 2);
            EXPECT_EQ(entryShown(0), "l1.frm");
        } else {
            EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8(demo.wstring()));
            EXPECT_EQ(entryShown(0), "a.frm");
            EXPECT_TRUE(m_form->state().isTicked(1));
        }
    }
}

}  // namespace
}  // namespace tulvex::test
