#include "platform/long_path.h"

#include "platform/windows_api.h"

#include <string>

#include "platform/run_error.h"
#include "platform/wide_text.h"

namespace tulvex {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDrivePrefix(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Drive and network paths name their file by themselves.
bool IsFullPath(const std::string& path) {
    return (IsDrivePrefix(path) && path.size() >= 3 && IsSeparator(path[2])) ||
           (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

std::string CurrentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (n == 0) RaiseError(err::BadFileNameOrNumber);
        if (n < folder.size()) {
            folder.resize(n);
            break;
        }
        folder.resize(n);
    }
    return WithoutExtendedPrefix(WideToUtf8(folder));
}

// The current folder of another drive, which the system keeps for each
// drive ("C:" alone names it); that drive's root when it has none.
std::string CurrentFolderOfDrive(char drive) {
    const wchar_t name[3] = {static_cast<wchar_t>(drive), L':', L'\0'};
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = ::GetFullPathNameW(name, MAX_PATH + 1, folder, nullptr);
    if (n == 0 || n > MAX_PATH) return std::string(1, drive) + ":\\";
    return WithoutExtendedPrefix(WideToUtf8(std::wstring(folder, n)));
}

std::string Joined(const std::string& folder, const std::string& rest) {
    if (rest.empty()) return folder;
    return folder.empty() || IsSeparator(folder.back()) ? folder + rest : folder + "\\" + rest;
}

// "x", "\x" (the root of the current folder's drive or share) and "C:x"
// (the current folder of drive C:), made absolute as the system would.
std::string MadeAbsolute(const std::string& path) {
    const std::string current = CurrentFolder();
    if (IsDrivePrefix(path)) {
        const char drive = path[0];
        const bool currentDrive = IsDrivePrefix(current) && (current[0] | 0x20) == (drive | 0x20);
        return Joined(currentDrive ? current : CurrentFolderOfDrive(drive), path.substr(2));
    }
    if (!path.empty() && IsSeparator(path[0])) {
        if (IsDrivePrefix(current)) return current.substr(0, 2) + path;
        // "\\server\share" is the root of a network folder.
        std::size_t at = 2;
        for (int separators = 0; at < current.size(); ++at) {
            if (IsSeparator(current[at]) && ++separators == 2) break;
        }
        return current.substr(0, at) + path;
    }
    return Joined(current, path);
}

}  // namespace

std::wstring SystemPath(const std::string& path) {
    if (path.find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
    const std::optional<std::string> extended = ExtendedLengthPath(IsFullPath(path) ? path : MadeAbsolute(path));
    // A path the extended form cannot carry ("\\server" alone) goes as it is,
    // and the system answers for it.
    return Utf8ToWide(extended ? *extended : path);
}

}  // namespace tulvex
