#pragma once

// The open-file dialog of Windows' common dialog library, called through its
// ANSI entry point. Needs no window toolkit: the wizard on Windows calls it
// with its main window's handle.
#ifdef _WIN32

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/windows_api.h"
#include <commdlg.h>

namespace tulvex {

// The record and the buffers it points into, filled as the dialog is asked.
struct OpenFileNameCall {
    OPENFILENAMEA record{};
    std::string filter;  // prepared: NUL after each part, the list ends in two NULs
    std::string title;   // ANSI, NUL-terminated by std::string
    std::string initialFolder;
    std::string file;       // 32,767 NULs (and its own); the dialog writes the path into it
    std::string fileTitle;  // 254 NULs; filled by the dialog, not read
};

// The first form of the record, without the fields later versions of the
// system appended: 76 bytes on 32-bit Windows, the same fields in their
// 64-bit layout on 64-bit Windows.
inline constexpr DWORD kOpenFileNameFirstFormSize =
    static_cast<DWORD>(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(OPENFILENAMEA::lpTemplateName));

// Texts in UTF-8; they are handed to the dialog in the system's ANSI code page.
void PrepareOpenFileName(OpenFileNameCall& call, HWND owner, const std::string& filter, const std::string& title,
                         const std::string& initialFolder, std::int32_t filterIndex);

// The path (UTF-8) of the chosen existing file, or "" when the user cancelled
// or the dialog failed. `filterIndex` takes the selected pair on success only.
std::string ShowOpenDialogWin32(HWND owner, const std::string& filter, const std::string& title,
                                const std::string& initialFolder, std::int32_t& filterIndex);

}  // namespace tulvex

#endif
