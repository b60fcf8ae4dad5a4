#include "win32/open_dialog_win32.h"

#ifdef _WIN32

#include "platform/wide_text.h"
#include "wizard/open_dialog_filter.h"

namespace tulvex {

namespace {

std::wstring CurrentFolder() {
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return {};
    std::wstring folder(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, folder.data());
    if (written == 0 || written >= length) return {};
    folder.resize(written);
    return folder;
}

// The program's current folder for as long as the object lives.
class CurrentFolderFor {
public:
    explicit CurrentFolderFor(const std::wstring& folder) : m_previous(CurrentFolder()) {
        if (!folder.empty()) ::SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolderFor() {
        if (!m_previous.empty()) ::SetCurrentDirectoryW(m_previous.c_str());
    }
    CurrentFolderFor(const CurrentFolderFor&) = delete;
    CurrentFolderFor& operator=(const CurrentFolderFor&) = delete;

private:
    std::wstring m_previous;
};

}  // namespace

void PrepareOpenFileName(OpenFileNameCall& call, HWND owner, const std::string& filter, const std::string& title,
                         const std::string& initialFolder, std::int32_t filterIndex) {
    // The conversion keeps the NULs; std::wstring's own terminator is the
    // second NUL that ends the list.
    call.filter = Utf8ToWide(PrepareFilter(filter));
    call.title = Utf8ToWide(title);
    call.initialFolder = Utf8ToWide(initialFolder);
    // The file name box shows the buffer's text: it opens empty, the buffer
    // keeping its full size for the name chosen.
    call.file.assign(kOpenDialogFileCharacters, L'\0');
    call.fileTitle.assign(kOpenDialogTitleCharacters, L'\0');

    call.record = OPENFILENAMEW{};
    call.record.lStructSize = kOpenFileNameFirstFormSize;
    call.record.hwndOwner = owner;
    call.record.hInstance = ::GetModuleHandleW(nullptr);
    call.record.lpstrFilter = call.filter.c_str();
    call.record.nFilterIndex = static_cast<DWORD>(filterIndex);
    // Sizes in characters, the terminating NUL included.
    call.record.lpstrFile = call.file.data();
    call.record.nMaxFile = kOpenDialogFileCharacters;
    call.record.lpstrFileTitle = call.fileTitle.data();
    call.record.nMaxFileTitle = kOpenDialogTitleCharacters;
    call.record.lpstrInitialDir = call.initialFolder.c_str();
    call.record.lpstrTitle = call.title.c_str();
    call.record.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
}

std::string ShowOpenDialogWin32(HWND owner, const std::string& filter, const std::string& title,
                                const std::string& initialFolder, std::int32_t& filterIndex, std::string* shownFolder) {
    OpenFileNameCall call;
    PrepareOpenFileName(call, owner, filter, title, initialFolder, filterIndex);
    BOOL chosen = FALSE;
    {
        const CurrentFolderFor current(call.initialFolder);
        chosen = ::GetOpenFileNameW(&call.record);
        if (shownFolder) *shownFolder = WideToUtf8(CurrentFolder());
    }
    if (!chosen) return {};

    filterIndex = static_cast<std::int32_t>(call.record.nFilterIndex);
    return WideToUtf8(std::wstring(call.file.c_str()));
}

}  // namespace tulvex

#endif
