// The record handed to Windows' open-file dialog (the dialog itself is not opened).
#include "win32/open_dialog_win32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace tulvex {
namespace {

TEST(OpenDialogWin32, TheRecordIsItsFirstForm) {
    // The first form ends with lpTemplateName: 76 bytes on 32-bit Windows,
    // the same fields in their 64-bit layout here.
    EXPECT_EQ(kOpenFileNameFirstFormSize, sizeof(void*) == 8 ? 136u : 76u);
    // The system's own idea of that form agrees.
    EXPECT_EQ(kOpenFileNameFirstFormSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A));
}

TEST(OpenDialogWin32, TheRecordCarriesTheCallersChoices) {
    OpenFileNameCall call;
    const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    PrepareOpenFileName(call, owner, "Projektdatei (*.vbp)|*.vbp", "Projektdatei auswählen", "", 0);
    const OPENFILENAMEA& r = call.record;
    EXPECT_EQ(r.lStructSize, kOpenFileNameFirstFormSize);
    EXPECT_EQ(r.hwndOwner, owner);
    EXPECT_EQ(r.hInstance, ::GetModuleHandleA(nullptr));
    EXPECT_EQ(r.Flags, 0x1004u);
    // The path may be as long as Windows allows one (32,767 characters).
    EXPECT_EQ(r.nMaxFile, 32768u);
    EXPECT_EQ(r.nMaxFileTitle, 255u);
    EXPECT_EQ(r.nFilterIndex, 0u);
    // The file name box opens empty; the buffer keeps its size.
    EXPECT_EQ(std::string(r.lpstrFile, 32768), std::string(32768, '\0'));
    EXPECT_EQ(std::string(r.lpstrFileTitle, 254), std::string(254, '\0'));
    EXPECT_EQ(r.lpstrCustomFilter, nullptr);
    EXPECT_EQ(r.lpstrDefExt, nullptr);
    EXPECT_EQ(r.lpfnHook, nullptr);
    EXPECT_EQ(r.lpTemplateName, nullptr);
    // Display text, NUL, pattern, NUL, and the NUL that ends the list.
    EXPECT_EQ(std::string(r.lpstrFilter, 28), std::string("Projektdatei (*.vbp)\0*.vbp\0\0", 28));
    // The title in the system's ANSI code page: "ä" is one byte in Windows-1252.
    EXPECT_EQ(std::string(r.lpstrTitle).size(), ::GetACP() == CP_UTF8 ? 23u : 22u);
}

TEST(OpenDialogWin32, FilterPreparation) {
    struct Case {
        const char* filter;
        std::string expected;  // up to and including the NUL that ends the list
    } cases[] = {
        {"Projektdatei (*.vbp)|*.vbp", std::string("Projektdatei (*.vbp)\0*.vbp\0\0", 28)},
        {"Projektdatei (*.vbp)|*.vbp|", std::string("Projektdatei (*.vbp)\0*.vbp\0\0", 28)},
        {"", std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        OpenFileNameCall call;
        PrepareOpenFileName(call, nullptr, c.filter, "", "", 1);
        EXPECT_EQ(std::string(call.record.lpstrFilter, c.expected.size()), c.expected);
    }
}

}  // namespace
}  // namespace tulvex
