// The Windows wizard takes a project the way desktop programs do: named on
// its command line (Explorer's verb, "Öffnen mit", a drop on the program's
// icon) or dropped on its window from Explorer (WM_DROPFILES). Either is read
// exactly as the open dialog's answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "platform/wide_text.h"
#include "win32/group_choice_window.h"
#include "wizard_face.h"

#include <shlobj.h>

namespace tulvex::test {
namespace {

using namespace win32;
using Strings = std::vector<std::string>;

std::string Text(HWND window) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return WideToUtf8(buffer);
}

std::string Utf8(const std::filesystem::path& path) { return WideToUtf8(path.wstring()); }

// The memory Explorer hands over with WM_DROPFILES: a DROPFILES header, then
// the files' wide names, each ended by NUL, and a NUL that ends the list.
// The window frees it (DragFinish).
HDROP MakeDrop(const std::vector<std::filesystem::path>& files) {
    std::size_t characters = 1;
    for (const auto& file : files) characters += file.wstring().size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = POINT{40, 120};
    header->fNC = FALSE;
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const auto& file : files) {
        const std::wstring name = file.wstring();
        std::copy(name.begin(), name.end(), names);
        names += name.size();
        *names++ = L'\0';
    }
    *names = L'\0';
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

class WizardStartWin32 : public WizardFace {
protected:
    void SetUp() override {
        WizardFace::SetUp();
        // Names beyond the ANSI code page, and a space, as Explorer passes them.
        m_demo = m_folder.write("Projekte Ä Ω/Demo.vbp", "Type=Exe\r\nForm=b.frm\r\nForm=a.frm\r\n");
        m_lager = m_folder.write("Projekte Ä Ω/Lager.vbp", "Type=Exe\r\nModule=M; lager.bas\r\n");
        m_group =
            m_folder.write("Projekte Ä Ω/Shop.vbg", "VBGROUP 5.0\r\nStartupProject=Demo.vbp\r\nProject=Lager.vbp\r\n");
        m_text = m_folder.write("Projekte Ä Ω/Liesmich.txt", "Hallo\r\n");
        // Backslashes throughout, as Explorer and the open dialog give paths.
        for (auto* path : {&m_demo, &m_lager, &m_group, &m_text}) path->make_preferred();
    }

    // Drops the files on the window as Explorer does, with every box that
    // opens meanwhile read and answered by `answer`; the boxes seen.
    std::vector<SeenBox> drop(
        const std::vector<std::filesystem::path>& files,
        BoxAnswerer::Answer answer = [](const SeenBox&) { return IDOK; }) {
        BoxAnswerer answerer(GetCurrentThreadId(), answer);
        PostMessageW(m_form->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0);
        PumpWaiting();
        return answerer.seen();
    }
    // The same for the command line's arguments.
    std::vector<SeenBox> give(const Strings& arguments) {
        BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
        m_form->projectsGiven(arguments);
        PumpWaiting();
        return answerer.seen();
    }
    std::vector<SeenBox> chooseInTheDialog(const std::string& path) {
        BoxAnswerer answerer(GetCurrentThreadId(), [](const SeenBox&) { return IDOK; });
        m_form->projectPathChosen(path);
        PumpWaiting();
        return answerer.seen();
    }
    Strings entries() const {
        Strings result;
        const int count = static_cast<int>(SendMessageW(control(IDC_LIST1), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) result.push_back(entryShown(i));
        return result;
    }
    static Strings Texts(const std::vector<SeenBox>& boxes) {
        Strings texts;
        for (const auto& box : boxes) texts.push_back(box.text);
        return texts;
    }

    std::filesystem::path m_demo, m_lager, m_group, m_text;
};

TEST_F(WizardStartWin32, TheWindowTakesFilesFromExplorer) {
    EXPECT_NE(GetWindowLongW(m_form->hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(WizardStartWin32, WhatADropDoes) {
    const struct {
        const char* name;
        std::vector<std::filesystem::path> files;
        std::string text;  // of txtProject afterwards; Demo.vbp was loaded before
        Strings entries;
        Strings messages;
    } cases[] = {
        {"one project", {m_lager}, Utf8(m_lager), {"lager.bas"}, {}},
        {"several: the first project, and a message names it",
         {m_text, m_lager, m_demo},
         Utf8(m_lager),
         {"lager.bas"},
         {"Es wurden 3 Dateien abgelegt. Geöffnet wird nur die erste Projektdatei oder Projektgruppe darunter:\r\n" +
          Utf8(m_lager)}},
        {"a file that is no project",
         {m_text},
         Utf8(m_demo),
         {"a.frm", "b.frm"},
         {"Diese Datei ist weder eine Projektdatei (*.vbp) noch eine Projektgruppe (*.vbg) und wird nicht "
          "geöffnet:\r\n" +
          Utf8(m_text)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openProject(m_demo);
        const auto boxes = drop(c.files);
        EXPECT_EQ(Text(control(IDC_TXTPROJECT)), c.text);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(Texts(boxes), c.messages);
        for (const auto& box : boxes) EXPECT_EQ(box.owner, m_form->hwnd());
    }
}

// A group dropped offers its projects in the choice window.
TEST_F(WizardStartWin32, ADroppedGroupOffersItsProjects) {
    const auto boxes = drop({m_group}, [](const SeenBox& seen) {
        HWND list = GetDlgItem(seen.box, IDC_CHOICE_LIST);
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        SendMessageW(seen.box, WM_COMMAND, MAKEWPARAM(IDC_CHOICE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        return IDOK;
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Projekt auswählen");
    EXPECT_EQ(Text(control(IDC_TXTPROJECT)), Utf8(m_lager));
    EXPECT_EQ(entries(), Strings({"lager.bas"}));
}

// While the window is disabled (a run, a modal window) a drop that reaches it
// all the same is let go without reading anything.
TEST_F(WizardStartWin32, ADropOnTheDisabledWindowChangesNothing) {
    openProject(m_demo);
    EnableWindow(m_form->hwnd(), FALSE);
    const auto boxes = drop({m_lager});
    EnableWindow(m_form->hwnd(), TRUE);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Text(control(IDC_TXTPROJECT)), Utf8(m_demo));
}

// A path given on the command line shows what choosing it in the open dialog
// shows: made absolute against the current folder, and the very message of a
// file that cannot be read.
TEST_F(WizardStartWin32, TheCommandLinesProjectIsReadAsIfChosenInTheOpenDialog) {
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(m_demo.parent_path().c_str()));
    const auto missing = m_demo.parent_path() / "Weg.vbp";
    const struct {
        const char* name;
        Strings arguments;
        std::string dialogsAnswer;
    } cases[] = {
        {"absolute", {Utf8(m_demo)}, Utf8(m_demo)},
        {"relative", {"Lager.vbp"}, Utf8(m_lager)},
        {"missing", {"Weg.vbp"}, Utf8(missing)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto given = give(c.arguments);
        const std::string text = Text(control(IDC_TXTPROJECT));
        const Strings shown = entries();
        openProject(m_folder.write("Other.vbp", "Form=o.frm\r\n"));
        const auto chosen = chooseInTheDialog(c.dialogsAnswer);
        EXPECT_EQ(text, c.dialogsAnswer);
        EXPECT_EQ(text, Text(control(IDC_TXTPROJECT)));
        EXPECT_EQ(shown, entries());
        EXPECT_EQ(Texts(given), Texts(chosen));
    }
    SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace tulvex::test
