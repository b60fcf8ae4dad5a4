// The Windows wizard's main window, driven by window messages as the mouse
// and the keyboard would drive it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "box_answerer.h"
#include "platform/wide_text.h"
#include "support/temp_folder.h"
#include "win32/group_choice_window.h"
#include "win32/preview_window.h"
#include "wizard/form_design.h"
#include "wizard/type_ahead.h"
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

// The program's current folder for as long as the object lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// What a person sees and does in the open dialog: its title, and a name typed
// into its file name box and confirmed. A box the dialog shows about the name
// (a file it does not find) is noted and closed, and so is the dialog.
struct DialogUse {
    std::string title;
    std::vector<std::string> complaints;
};

// The visible windows of the system's dialog class on `thread`: the open
// dialog and any box it shows over itself.
std::vector<HWND> DialogWindows(DWORD thread) {
    std::vector<HWND> found;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM list) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(window, cls, 16);
            if (IsWindowVisible(window) && std::wstring(cls) == L"#32770") {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FileNameBox(HWND dialog) {
    HWND box = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (!IsWindowVisible(child) || std::wstring(cls) != L"Edit") return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    return box;
}

DialogUse OpenAndType(HWND cmdOpen, const std::wstring& typed) {
    DialogUse use;
    std::atomic<bool> done{false};
    // Watches the dialog from a thread of its own, as a person watches the
    // screen; the dialog's modal loop runs on this one.
    std::thread person([&, ui = GetCurrentThreadId()] {
        HWND dialog = nullptr;
        std::set<HWND> answered;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done) {
            for (HWND window : DialogWindows(ui)) {
                if (answered.count(window) != 0) continue;
                answered.insert(window);
                if (dialog == nullptr) {
                    dialog = window;
                    use.title = ReadBox(window).title;
                    HWND box = FileNameBox(window);
                    for (const wchar_t c : typed) PostMessageW(box, WM_CHAR, static_cast<WPARAM>(c), 1);
                    PostMessageW(window, WM_COMMAND, MAKEWPARAM(box != nullptr ? IDOK : IDCANCEL, BN_CLICKED), 0);
                } else {
                    // The dialog's own word about the name: noted, closed, and
                    // the dialog left with "Abbrechen".
                    use.complaints.push_back(ReadBox(window).text);
                    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                }
            }
            if (dialog != nullptr && std::chrono::steady_clock::now() > until) {
                use.complaints.push_back("the dialog stayed open");
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    SetFocus(cmdOpen);
    PostMessageW(cmdOpen, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageW(cmdOpen, WM_KEYUP, VK_SPACE, 1 | (1u << 30) | (1u << 31));
    PumpWaiting();
    done = true;
    person.join();
    return use;
}

// The dialog starts in the folder of the project shown, and a bare name typed
// into it names a file there, whatever letters the folder's name holds; its
// title shows as it is.
TEST_F(Form1Win32, TheOpenDialogStartsInTheProjectsFolderAndTakesABareNameFromIt) {
    // Letters of three scripts: no ANSI code page holds them all.
    const std::filesystem::path folder =
        std::filesystem::path(L"Projekt \u03a9\u03bc\u03ad\u03b3\u03b1 \u041f\u0440\u043e");
    const auto shown = m_folder.path() / folder / L"Erstes.vbp";
    const auto second = m_folder.path() / folder / L"Zweites.vbp";
    std::filesystem::create_directories(shown.parent_path());
    WriteBytes(shown, "Type=Exe\r\nForm=A.frm\r\n");
    WriteBytes(second, "Type=Exe\r\nForm=B.frm\r\nForm=C.frm\r\n");
    // The current folder holds a project of that name too.
    TempFolder elsewhere;
    elsewhere.write("Zweites.vbp", "Type=Exe\r\nForm=Falsch.frm\r\n");
    const CurrentFolder current(elsewhere.path());
    openProject(shown);

    const DialogUse use = OpenAndType(control(IDC_CMDOPEN), L"Zweites.vbp");
    EXPECT_EQ(use.title, "Projektdatei auswählen");
    EXPECT_TRUE(use.complaints.empty()) << use.complaints.front();
    EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8(second.wstring()));
    EXPECT_EQ(entryShown(0), "B.frm");
    EXPECT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), 2);
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), elsewhere.path()))
        << "the dialog leaves the program's current folder as it was";
}

// Started afresh, with no project and no folder shown yet, the dialog starts
// in the current folder, where a bare name typed into it is looked up; the
// system's memory of the folder last used elsewhere plays no part.
TEST_F(Form1Win32, AfterARestartTheDialogStartsInTheCurrentFolder) {
    const auto a = m_folder.write("A/A.vbp", "Type=Exe\r\nForm=A.frm\r\n");
    m_folder.write("A/Auch.vbp", "Type=Exe\r\nForm=Auch.frm\r\n");
    m_folder.write("C/C.vbp", "Type=Exe\r\nForm=C1.frm\r\nForm=C2.frm\r\n");
    // A first use of the dialog, in A: the system notes that folder.
    openProject(a);
    DialogUse use = OpenAndType(control(IDC_CMDOPEN), L"Auch.vbp");
    ASSERT_TRUE(use.complaints.empty()) << use.complaints.front();
    ASSERT_EQ(entryShown(0), "Auch.frm");

    // The wizard started again, from C.
    const CurrentFolder current(m_folder.path() / "C");
    m_form.reset();
    m_form = std::make_unique<win32::Form1>();
    m_form->show(SW_SHOWNORMAL);
    SetForegroundWindow(m_form->hwnd());
    PumpWaiting();
    use = OpenAndType(control(IDC_CMDOPEN), L"C.vbp");
    EXPECT_TRUE(use.complaints.empty()) << use.complaints.front();
    EXPECT_EQ(Text(control(IDC_TXTPROJECT)), WideToUtf8((m_folder.path() / "C" / "C.vbp").wstring()));
    EXPECT_EQ(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0), 2);
}

// Typed characters go to the entry whose text begins with them, those typed
// in quick succession making one search, as the system's lists do; after a
// pause a new search starts. The space bar still ticks.
TEST_F(Form1Win32, TypingInTheListGoesToTheEntryBeginningWithIt) {
    openProject(writeProject("Demo.vbp",
                             "Form=frmMain.frm\r\nModule=A; mod_text.bas\r\nModule=B; modMenu.bas\r\n"
                             "Module=C; Module\\modDaten.bas\r\nClass=T; TaskBase.cls\r\n"
                             "Form=\xC4rger.frm\r\n"));
    HWND list = control(IDC_LIST1);
    SetFocus(list);
    const struct {
        std::wstring typed;  // in quick succession, after a pause
        std::string expected;
    } steps[] = {
        {L"mod_text", "mod_text.bas"},       {L"t", "TaskBase.cls"}, {L"MODM", "modMenu.bas"},
        {L"module", "Module\\modDaten.bas"}, {L"m", "mod_text.bas"},  // the next entry beginning with "m", round the end
        {L"\u00e4", "\u00c4rger.frm"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.expected);
        Sleep(TypeAhead::kPauseMs + 100);
        for (const wchar_t c : step.typed) PostMessageW(list, WM_CHAR, static_cast<WPARAM>(c), 1);
        PumpWaiting();
        const int selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
        ASSERT_GE(selected, 0);
        EXPECT_EQ(entryShown(selected), step.expected);
        EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), selected);
        EXPECT_EQ(m_form->state().selectedIndex(), selected) << "the window was told";
        EXPECT_TRUE(IsWindowEnabled(control(IDC_CMDPREVIEW)));
    }
    EXPECT_EQ(m_form->state().tickedCount(), 0) << "letters tick nothing";
    PostMessageW(list, WM_CHAR, L' ', 1);
    PumpWaiting();
    EXPECT_EQ(m_form->state().tickedCount(), 1);
    EXPECT_TRUE(m_form->state().isTicked(static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0))));
}

// A read-only entry shows its count beside the mark; it is drawn as a
// warning only when a run would stop on it.
TEST_F(Form1Win32, AReadOnlyEntryShowsItsCountBesideTheMark) {
    m_folder.write("A.bas", "Attribute VB_Name = \"A\"\r\nTulvex.PopUp\r\n");
    MakeReadOnly(m_folder.write("Fest.bas", "Attribute VB_Name = \"F\"\r\n"));
    MakeReadOnly(m_folder.write("Locked.bas", "Attribute VB_Name = \"L\"\r\nTulvex.Init: Tulvex.Version\r\n"));
    openProject(writeProject("Demo.vbp",
                             "Module=A; A.bas\r\nModule=F; Fest.bas\r\nModule=G; Gone.bas\r\n"
                             "Module=L; Locked.bas\r\n"));
    HWND list = control(IDC_LIST1);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RECT client{};
    GetClientRect(list, &client);
    const COLORREF alert = RGB(0xA0, 0, 0);
    const struct {
        const char* mark;
        COLORREF colour;
    } expected[] = {
        {"1", GetSysColor(COLOR_WINDOWTEXT)},
        {"0 · schreibgeschützt", GetSysColor(COLOR_WINDOWTEXT)},
        {"fehlt", alert},
        {"2 · schreibgeschützt", alert},
    };
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        const Form1::PaintedEntry painted = m_form->entryPainted(i);
        EXPECT_EQ(painted.mark, expected[i].mark);
        EXPECT_EQ(painted.markColour, expected[i].colour);
        EXPECT_LE(painted.textRect.right, painted.markRect.left);
        EXPECT_LE(painted.markRect.right, client.right);
    }
}

// The preview is a window of its own: it can be made larger and maximised,
// the diff taking the room; it is never smaller than designed.
TEST_F(Form1Win32, ThePreviewCanBeResizedAndMaximised) {
    m_folder.write("A.bas", "Attribute VB_Name = \"A\"\r\nSub X()\r\n  Tulvex.PopUp Me\r\nEnd Sub\r\n");
    openProject(writeProject("Demo.vbp", "Module=A; A.bas\r\n"));
    SendMessageW(control(IDC_LIST1), LB_SETCURSEL, 0, 0);
    SendMessageW(m_form->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LIST1, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control(IDC_LIST1)));
    const int ids[] = {IDC_TXTDIFF, IDC_LBLWARNINGS, IDC_LSTWARNINGS, IDOK};
    // How each control's left, top, width and height follow the growth.
    const int follows[][4] = {{0, 0, 1, 1}, {0, 1, 0, 0}, {0, 1, 1, 0}, {1, 1, 0, 0}};
    const auto placesIn = [&](HWND dialog) {
        std::vector<RECT> places;
        for (const int id : ids) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, id), &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            places.push_back(r);
        }
        return places;
    };
    // Within the screen: the system keeps a window no larger than that.
    const int extraX = 200;
    const int extraY = 150;
    LONG style = 0;
    RECT designed{};
    RECT shrunk{};
    std::vector<RECT> before;
    std::vector<RECT> grown;
    std::vector<RECT> maximised;
    bool zoomed = false;
    {
        // Read and moved from the watching thread; checked here.
        BoxAnswerer answerer(GetCurrentThreadId(), [&](const SeenBox& box) {
            HWND dialog = box.box;
            style = GetWindowLongW(dialog, GWL_STYLE);
            GetWindowRect(dialog, &designed);
            const int width = designed.right - designed.left;
            const int height = designed.bottom - designed.top;
            before = placesIn(dialog);
            SetWindowPos(dialog, nullptr, 0, 0, width + extraX, height + extraY, SWP_NOMOVE | SWP_NOZORDER);
            grown = placesIn(dialog);
            SetWindowPos(dialog, nullptr, 0, 0, width - 100, height - 100, SWP_NOMOVE | SWP_NOZORDER);
            GetWindowRect(dialog, &shrunk);
            SendMessageW(dialog, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            zoomed = IsZoomed(dialog) != FALSE;
            maximised = placesIn(dialog);
            return IDOK;
        });
        click(IDC_CMDPREVIEW);
        EXPECT_EQ(answerer.seen().size(), 1u);
    }
    EXPECT_NE(style & WS_THICKFRAME, 0);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0);
    ASSERT_EQ(before.size(), std::size(ids));
    ASSERT_EQ(grown.size(), std::size(ids));
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        SCOPED_TRACE(ids[i]);
        const RECT& was = before[i];
        const RECT& now = grown[i];
        EXPECT_EQ(now.left, was.left + follows[i][0] * extraX);
        EXPECT_EQ(now.top, was.top + follows[i][1] * extraY);
        EXPECT_EQ(now.right - now.left, was.right - was.left + follows[i][2] * extraX);
        EXPECT_EQ(now.bottom - now.top, was.bottom - was.top + follows[i][3] * extraY);
    }
    EXPECT_EQ(shrunk.right - shrunk.left, designed.right - designed.left) << "never smaller than designed";
    EXPECT_EQ(shrunk.bottom - shrunk.top, designed.bottom - designed.top);
    EXPECT_TRUE(zoomed);
    ASSERT_FALSE(maximised.empty());
    EXPECT_GT(maximised[0].right - maximised[0].left, before[0].right - before[0].left);
    // The main window keeps its fixed frame.
    EXPECT_EQ(Style(m_form->hwnd()) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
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
