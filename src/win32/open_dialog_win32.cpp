#include "win32/open_dialog_win32.h"

#ifdef _WIN32

#include "wizard/open_dialog_filter.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace tulvex {

namespace {

// The chosen path, up to the longest path Windows has (32,767 characters in
// the extended-length form) and its NUL: a project deep in a folder tree
// passes the old limit of 260 characters. The name alone stays short.
constexpr int kPathBufferCharacters = 32768;
constexpr int kFileTitleCharacters = 254;

// The dialog's ANSI texts are in the run's code page, as the project's bytes
// are: a chosen path comes back as the same characters the project names.
std::string ToAnsi(const std::string& utf8) { return EncodeText(utf8); }

std::string FromAnsi(const std::string& ansi) { return DecodeText(ansi); }

}  // namespace

void PrepareOpenFileName(OpenFileNameCall& call, HWND owner, const std::string& filter, const std::string& title,
                         const std::string& initialFolder, std::int32_t filterIndex) {
    // The ANSI conversion keeps the NULs; std::string's own terminator is the
    // second NUL that ends the list.
    call.filter = ToAnsi(PrepareFilter(filter));
    call.title = ToAnsi(title);
    call.initialFolder = ToAnsi(initialFolder);
    // The file name box shows the buffer's text: it opens empty, the buffer
    // keeping its full size for the name chosen.
    call.file.assign(kPathBufferCharacters - 1, '\0');
    call.fileTitle.assign(kFileTitleCharacters, '\0');

    call.record = OPENFILENAMEA{};
    call.record.lStructSize = kOpenFileNameFirstFormSize;
    call.record.hwndOwner = owner;
    call.record.hInstance = ::GetModuleHandleA(nullptr);
    call.record.lpstrFilter = call.filter.c_str();
    call.record.nFilterIndex = static_cast<DWORD>(filterIndex);
    call.record.lpstrFile = call.file.data();
    call.record.nMaxFile = kPathBufferCharacters;
    call.record.lpstrFileTitle = call.fileTitle.data();
    call.record.nMaxFileTitle = kFileTitleCharacters + 1;
    call.record.lpstrInitialDir = call.initialFolder.c_str();
    call.record.lpstrTitle = call.title.c_str();
    call.record.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
}

std::string ShowOpenDialogWin32(HWND owner, const std::string& filter, const std::string& title,
                                const std::string& initialFolder, std::int32_t& filterIndex) {
    OpenFileNameCall call;
    PrepareOpenFileName(call, owner, filter, title, initialFolder, filterIndex);
    if (!::GetOpenFileNameA(&call.record)) return {};

    filterIndex = static_cast<std::int32_t>(call.record.nFilterIndex);
    std::string path(call.file.c_str());
    return FromAnsi(path);
}

}  // namespace tulvex

#endif
