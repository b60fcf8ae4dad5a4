// The record handed to Windows' open-file dialog (the dialog itself is not opened).
#include "win32/open_dialog_win32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tulvex {
namespace {

TEST(OpenDialogWin32, TheRecordIsItsFirstForm) {
    // The first form ends with lpTemplateName: 76 bytes on 32-bit Windows,
    // the same fields in their 64-bit layout here.
    EXPECT_EQ(kOpenFileNameFirstFormSize, sizeof(void*) == 8 ? 136u : 76u);
    // The system's own idea of that form agrees.
    EXPECT_EQ(kOpenFileNameFirstFormSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400W));
}

TEST(OpenDialogWin32, TheRecordCarriesTheCallersChoicesInWideCharacters) {
    OpenFileNameCall call;
    const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    // A title and a folder with letters no single ANSI code page holds all of.
    PrepareOpenFileName(call, owner, "Projektdatei (*.vbp)|*.vbp", "Projektdatei auswählen",
                        "C:\\Projekte\\Ωμέγα\\Проект\\日本", 0);
    const OPENFILENAMEW& r = call.record;
    EXPECT_EQ(r.lStructSize, kOpenFileNameFirstFormSize);
    EXPECT_EQ(r.hwndOwner, owner);
    EXPECT_EQ(r.hInstance, ::GetModuleHandleW(nullptr));
    EXPECT_EQ(r.Flags, 0x1004u);
    // Sizes in characters: the file buffer holds the longest path the wide
    // file functions take.
    EXPECT_EQ(r.nMaxFile, 32768u);
    EXPECT_EQ(r.nMaxFileTitle, 255u);
    EXPECT_EQ(r.nFilterIndex, 0u);
    // The file name box opens empty; the buffer keeps its size.
    EXPECT_EQ(std::wstring(r.lpstrFile, 32768), std::wstring(32768, L'\0'));
    EXPECT_EQ(std::wstring(r.lpstrFileTitle, 255), std::wstring(255, L'\0'));
    EXPECT_EQ(r.lpstrCustomFilter, nullptr);
    EXPECT_EQ(r.lpstrDefExt, nullptr);
    EXPECT_EQ(r.lpfnHook, nullptr);
    EXPECT_EQ(r.lpTemplateName, nullptr);
    // Display text, NUL, pattern, NUL, and the NUL that ends the list.
    EXPECT_EQ(std::wstring(r.lpstrFilter, 28), std::wstring(L"Projektdatei (*.vbp)\0*.vbp\0\0", 28));
    // Every character as it is, whatever the system's ANSI code page.
    EXPECT_EQ(std::wstring(r.lpstrTitle), L"Projektdatei ausw\u00e4hlen");
    EXPECT_EQ(std::wstring(r.lpstrInitialDir),
              L"C:\\Projekte\\\u03a9\u03bc\u03ad\u03b3\u03b1\\\u041f\u0440\u043e\u0435\u043a\u0442\\\u65e5\u672c");
}

TEST(OpenDialogWin32, FilterPreparation) {
    struct Case {
        const char* filter;
        std::wstring expected;  // up to and including the NUL that ends the list
    } cases[] = {
        {"Projektdatei (*.vbp)|*.vbp", std::wstring(L"Projektdatei (*.vbp)\0*.vbp\0\0", 28)},
        {"Projektdatei (*.vbp)|*.vbp|", std::wstring(L"Projektdatei (*.vbp)\0*.vbp\0\0", 28)},
        {"Projekte (äöü)|*.vbp", std::wstring(L"Projekte (\u00e4\u00f6\u00fc)\0*.vbp\0\0", 22)},
        {"", std::wstring(L"\0\0", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        OpenFileNameCall call;
        PrepareOpenFileName(call, nullptr, c.filter, "", "", 1);
        EXPECT_EQ(std::wstring(call.record.lpstrFilter, c.expected.size()), c.expected);
    }
}

}  // namespace
}  // namespace tulvex
