#pragma once

// The open-file dialog of Windows' common dialog library, called through its
// wide entry point, so that its texts and the path chosen show right on every
// code page. Needs no window toolkit: the wizard on Windows calls it with its
// main window's handle.
#ifdef _WIN32

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/windows_api.h"
#include <commdlg.h>

namespace tulvex {

// The file buffer's size in characters, its terminating NUL included: the
// longest path Windows' wide file functions take.
inline constexpr DWORD kOpenDialogFileCharacters = 32768;
// The buffer for the chosen file's name alone (filled by the dialog, not read).
inline constexpr DWORD kOpenDialogTitleCharacters = 255;

// The record and the buffers it points into, filled as the dialog is asked.
struct OpenFileNameCall {
    OPENFILENAMEW record{};
    std::wstring filter;  // prepared: NUL after each part, the list ends in two NULs
    std::wstring title;   // NUL-terminated by std::wstring
    std::wstring initialFolder;
    std::wstring file;       // all NULs; the dialog writes the path into it
    std::wstring fileTitle;  // all NULs; filled by the dialog, not read
};

// The first form of the record, without the fields later versions of the
// system appended: 76 bytes on 32-bit Windows, the same fields in their
// 64-bit layout on 64-bit Windows.
inline constexpr DWORD kOpenFileNameFirstFormSize =
    static_cast<DWORD>(offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(OPENFILENAMEW::lpTemplateName));

// Texts in UTF-8.
void PrepareOpenFileName(OpenFileNameCall& call, HWND owner, const std::string& filter, const std::string& title,
                         const std::string& initialFolder, std::int32_t filterIndex);

// The path (UTF-8) of the chosen existing file, or "" when the user cancelled
// or the dialog failed. `filterIndex` takes the selected pair on success only.
// While the dialog is open the program's current folder is `initialFolder`
// (when given), the folder it shows first: a dialog that looks up a bare name
// typed into it in the current folder finds it where it shows it. The
// current folder is the caller's again afterwards; `shownFolder`, when given,
// gets the folder the dialog left current, the one it showed last ("" when
// not known).
std::string ShowOpenDialogWin32(HWND owner, const std::string& filter, const std::string& title,
                                const std::string& initialFolder, std::int32_t& filterIndex,
                                std::string* shownFolder = nullptr);

}  // namespace tulvex

#endif
