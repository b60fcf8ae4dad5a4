// rand_s, the C runtime's front to the system's random source, needs this
// before the first include of <stdlib.h>.
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/run_lock.h"

#include "platform/windows_api.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "platform/long_path.h"
#include "platform/run_error.h"
#include "platform/name_case.h"
#include "platform/run_lock_keys.h"
#include "platform/wide_text.h"

namespace tulvex {

namespace {

using lock_keys::Hex;
using lock_keys::TextKey;

}  // namespace

std::string lock_keys::DrawToken() {
    std::uint64_t parts[2] = {};
    for (auto& part : parts) {
        for (int half = 0; half < 2; ++half) {
            unsigned int value = 0;
            if (rand_s(&value) != 0) {
                // No random source: the process id and the clock still tell
                // this run from every other one that runs at the same time.
                return Hex(::GetCurrentProcessId()) +
                       Hex(static_cast<std::uint64_t>(std::time(nullptr)) ^ ::GetTickCount64());
            }
            part = (part << 32) | value;
        }
    }
    return Hex(parts[0]) + Hex(parts[1]);
}

namespace {

// A named mutex lives as long as any handle to it; the system closes the
// handles of a process when it ends. Null when the name exists already.
HANDLE CreateNew(const std::string& name, bool& failed) {
    failed = false;
    const std::wstring wide = L"Local\\" + Utf8ToWide(name);
    const HANDLE handle = ::CreateMutexW(nullptr, FALSE, wide.c_str());
    if (!handle) {
        failed = ::GetLastError() != ERROR_ACCESS_DENIED;
        return nullptr;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

// A name's key, letter case folded as the file system folds it (the same
// fold on every system and in every language of Windows).
std::string FoldedKey(const std::wstring& text) { return TextKey(FoldedName(WideToUtf8(text))); }

// Volume serial number and file index of the folder that really holds the
// project file, and the file's own name with its letter case folded; the
// folded full path when the folder cannot be opened.
std::string ProjectKey(const std::string& projectPath) {
    // Absolute and in its extended-length form: a project deep in a folder
    // tree is opened too, and two spellings of one path give one key.
    std::wstring path;
    try {
        path = SystemPath(projectPath);
    } catch (const RunError&) {
        path = Utf8ToWide(projectPath);
    }
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        std::wstring buffer(32768, L'\0');
        const DWORD n = ::GetFinalPathNameByHandleW(file, buffer.data(), 32768, FILE_NAME_NORMALIZED);
        if (n > 0 && n < 32768) path.assign(buffer.data(), n);
        ::CloseHandle(file);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const HANDLE handle = ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info) &&
                       // Some network servers give every folder the index 0.
                       (info.nFileIndexHigh != 0 || info.nFileIndexLow != 0);
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (!known) return FoldedKey(path);
    return Hex(info.dwVolumeSerialNumber) +
           Hex((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) + FoldedKey(name);
}

// Volume serial number and file index of the project file itself (links
// followed); nothing while it cannot be opened, or where the index is 0 (some
// network servers give every file that one, so it tells no two apart).
std::optional<std::string> FileKey(const std::string& projectPath) {
    std::wstring path;
    try {
        path = SystemPath(projectPath);
    } catch (const RunError&) {
        return std::nullopt;
    }
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return std::nullopt;
    return Hex(info.dwVolumeSerialNumber) +
           Hex((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

}  // namespace

std::unique_ptr<RunLock> RunLock::take(const std::string& token) {
    bool failed = false;
    const HANDLE handle = CreateNew("tulvex-run-" + token, failed);
    if (!handle) return nullptr;
    return std::unique_ptr<RunLock>(new RunLock(reinterpret_cast<std::intptr_t>(handle)));
}

RunLock::~RunLock() { ::CloseHandle(reinterpret_cast<HANDLE>(m_handle)); }

bool RunHasEnded(const std::string& token) {
    if (token == RunToken()) return false;
    const std::wstring name = L"Local\\" + Utf8ToWide("tulvex-run-" + token);
    const HANDLE handle = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (handle) {
        ::CloseHandle(handle);
        return false;
    }
    return ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::unique_ptr<ProjectLock> ProjectLock::tryTake(const std::string& projectPath) {
    bool failed = false;
    const HANDLE handle = CreateNew("tulvex-project-" + ProjectKey(projectPath), failed);
    // A failure other than a held lock must not stop the user's work: the
    // run goes on without the lock.
    if (!handle && !failed) return nullptr;
    HANDLE fileHandle = nullptr;
    if (const std::optional<std::string> file = FileKey(projectPath)) {
        fileHandle = CreateNew("tulvex-project-file-" + *file, failed);
        if (!fileHandle && !failed) {
            if (handle) ::CloseHandle(handle);
            return nullptr;
        }
    }
    return std::unique_ptr<ProjectLock>(
        new ProjectLock(reinterpret_cast<std::intptr_t>(handle), reinterpret_cast<std::intptr_t>(fileHandle)));
}

ProjectLock::~ProjectLock() {
    if (m_handle) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    if (m_fileHandle) ::CloseHandle(reinterpret_cast<HANDLE>(m_fileHandle));
}

}  // namespace tulvex
