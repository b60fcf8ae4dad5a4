/*
 * Makes Windows calls of the test program fail or answer differently, by exchanging function
 * addresses in the import table of the running executable. ImportReplacement swaps one address and
 * puts it back when destroyed; ClassicPathLimit, FlushRefused and NoFileIndex build on it. Calls
 * made from inside other DLLs, or through an address got in another way, are not affected. The
 * replacement functions must keep the Windows signatures and so find their state in globals, which
 * allows one living object of each of the three kinds at a time.
 */
#include "support/windows_limits.h"

#ifdef _WIN32

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace tulvex::test {

namespace {

// The import table may lie in read-only memory, so the page is opened for the one write and then
// gets its former protection back.
void Store(void** slot, const void* value) {
    DWORD old = 0;
    ::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = const_cast<void*>(value);
    ::VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

ImportReplacement::ImportReplacement(const char* dll, const char* function, const void* replacement) {
    // A null name gives the module of the executable itself. The offsets in its headers count from
    // this base, which is why it is added to each of them below.
    auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        // DLL names compare without case, so "KERNEL32.dll" matches too. An entry without a lookup
        // table is passed over, as the function names could no longer be found there.
        if (::_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0) continue;
        // The names stay in the lookup table; the loader wrote the addresses
        // over the same places of the address table.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal holds a number in place of the offset of a name, and must not
            // be followed as one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            m_slot = reinterpret_cast<void**>(&slots->u1.Function);
            // The old address is saved before the slot is overwritten; the destructor and the
            // replacement functions that pass calls on depend on it.
            m_original = *m_slot;
            Store(m_slot, replacement);
            return;
        }
    }
}

ImportReplacement::~ImportReplacement() {
    // The slot is null when the executable does not import the function; there is nothing to put
    // back then.
    if (m_slot != nullptr) Store(m_slot, m_original);
}

namespace {

// MAX_PATH is 260 and counts the closing null, while the length compared with it does not: 259
// characters pass, 260 are refused.
constexpr DWORD kPathLimit = MAX_PATH;
// A new folder must leave room for an 8.3 file name, so 247 characters pass and 248 are refused.
// Refused also picks the error code by comparing with this value, so the two limits must stay
// different.
constexpr DWORD kFolderLimit = MAX_PATH - 12;

struct LimitState {
    int refused = 0;
    std::wstring first;
    // Owns the replacements; clearing it restores the import table.
    std::vector<std::unique_ptr<ImportReplacement>> replaced;
    std::vector<std::string> names;  // of the functions replaced
};
LimitState* g_limit = nullptr;

// The real functions, filled in by Replace, through which the Limited functions pass on what they
// do not refuse.
decltype(&::CreateFileW) g_createFile = nullptr;
decltype(&::GetFileAttributesW) g_getAttributes = nullptr;
decltype(&::GetFileAttributesExW) g_getAttributesEx = nullptr;
decltype(&::SetFileAttributesW) g_setAttributes = nullptr;
decltype(&::DeleteFileW) g_deleteFile = nullptr;
decltype(&::RemoveDirectoryW) g_removeDirectory = nullptr;
decltype(&::CreateDirectoryW) g_createDirectory = nullptr;
decltype(&::FindFirstFileW) g_findFirst = nullptr;
decltype(&::FindFirstFileExW) g_findFirstEx = nullptr;
decltype(&::MoveFileExW) g_moveFileEx = nullptr;

// Whether Windows without the opt-in refuses the path; sets the error it gives.
bool Refused(LPCWSTR path, DWORD limit) {
    if (g_limit == nullptr || path == nullptr || std::wcsncmp(path, L"\\\\?\\", 4) == 0) return false;
    std::wstring full(32768, L'\0');
    // The limit applies to the full path: "a.txt" in a current folder of 255 characters comes to
    // 261 and is refused, short as it looks. A failed call returns 0 and so refuses nothing.
    const DWORD length = ::GetFullPathNameW(path, 32768, full.data(), nullptr);
    if (length < limit) return false;
    // Keeps the first refused path as the caller wrote it, not expanded, so that a test can
    // recognise it.
    if (g_limit->refused++ == 0) g_limit->first = path;
    ::SetLastError(limit == kFolderLimit ? ERROR_FILENAME_EXCED_RANGE : ERROR_PATH_NOT_FOUND);
    return true;
}

// Like the functions after it, this returns the failure value of the function it stands for;
// Refused has set the last error by then.
HANDLE WINAPI LimitedCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    if (Refused(path, kPathLimit)) return INVALID_HANDLE_VALUE;
    return g_createFile(path, access, share, security, disposition, flags, model);
}

DWORD WINAPI LimitedGetAttributes(LPCWSTR path) {
    if (Refused(path, kPathLimit)) return INVALID_FILE_ATTRIBUTES;
    return g_getAttributes(path);
}

BOOL WINAPI LimitedGetAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    if (Refused(path, kPathLimit)) return FALSE;
    return g_getAttributesEx(path, level, data);
}

BOOL WINAPI LimitedSetAttributes(LPCWSTR path, DWORD attributes) {
    if (Refused(path, kPathLimit)) return FALSE;
    return g_setAttributes(path, attributes);
}

BOOL WINAPI LimitedDeleteFile(LPCWSTR path) {
    if (Refused(path, kPathLimit)) return FALSE;
    return g_deleteFile(path);
}

BOOL WINAPI LimitedRemoveDirectory(LPCWSTR path) {
    if (Refused(path, kPathLimit)) return FALSE;
    return g_removeDirectory(path);
}

BOOL WINAPI LimitedCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    // The one function held to the shorter limit, since it makes a folder.
    if (Refused(path, kFolderLimit)) return FALSE;
    return g_createDirectory(path, security);
}

HANDLE WINAPI LimitedFindFirst(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (Refused(pattern, kPathLimit)) return INVALID_HANDLE_VALUE;
    return g_findFirst(pattern, data);
}

HANDLE WINAPI LimitedFindFirstEx(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                                 LPVOID filter, DWORD flags) {
    if (Refused(pattern, kPathLimit)) return INVALID_HANDLE_VALUE;
    return g_findFirstEx(pattern, level, data, op, filter, flags);
}

BOOL WINAPI LimitedMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
    // A move that is too long on both sides counts once, with the source, because the second check
    // is then skipped. A null target passes the check.
    if (Refused(from, kPathLimit) || Refused(to, kPathLimit)) return FALSE;
    return g_moveFileEx(from, to, flags);
}

// Installs one replacement and hands back the real function through `original`. The parameter type
// makes the compiler check that the replacement and the pointer have the same signature.
template <typename Function>
void Replace(const char* name, Function replacement, Function& original) {
    auto replaced =
        std::make_unique<ImportReplacement>("kernel32.dll", name, reinterpret_cast<const void*>(replacement));
    // The slot already leads to the replacement here, so the function must not be called through
    // the import table before this assignment.
    original = reinterpret_cast<Function>(replaced->original());
    // Names just the functions that were found, so a test can tell whether the limit really covers
    // the calls it relies on.
    if (original != nullptr) g_limit->names.emplace_back(name);
    g_limit->replaced.push_back(std::move(replaced));
}

}  // namespace

ClassicPathLimit::ClassicPathLimit() {
    // The state must exist before the first Replace, which stores into it.
    g_limit = new LimitState;
    Replace("CreateFileW", &LimitedCreateFile, g_createFile);
    Replace("GetFileAttributesW", &LimitedGetAttributes, g_getAttributes);
    Replace("GetFileAttributesExW", &LimitedGetAttributesEx, g_getAttributesEx);
    Replace("SetFileAttributesW", &LimitedSetAttributes, g_setAttributes);
    Replace("DeleteFileW", &LimitedDeleteFile, g_deleteFile);
    Replace("RemoveDirectoryW", &LimitedRemoveDirectory, g_removeDirectory);
    Replace("CreateDirectoryW", &LimitedCreateDirectory, g_createDirectory);
    Replace("FindFirstFileW", &LimitedFindFirst, g_findFirst);
    Replace("FindFirstFileExW", &LimitedFindFirstEx, g_findFirstEx);
    Replace("MoveFileExW", &LimitedMoveFileEx, g_moveFileEx);
}

ClassicPathLimit::~ClassicPathLimit() {
    LimitState* state = g_limit;
    // Puts the real functions back while the state still exists, and only then lets go of it.
    state->replaced.clear();
    g_limit = nullptr;
    delete state;
}

// Like the two queries below, this reads the shared state and needs the object alive.
int ClassicPathLimit::refused() const { return g_limit->refused; }

std::wstring ClassicPathLimit::firstRefused() const { return g_limit->first; }

std::vector<std::string> ClassicPathLimit::replaced() const { return g_limit->names; }

namespace {

DWORD g_flushError = 0;
int g_flushCalls = 0;
std::unique_ptr<ImportReplacement> g_flushReplaced;

BOOL WINAPI RefusedFlush(HANDLE) {
    // Counts the attempt and flushes nothing.
    ++g_flushCalls;
    ::SetLastError(g_flushError);
    return FALSE;
}

decltype(&::GetFileInformationByHandle) g_fileInformation = nullptr;
std::unique_ptr<ImportReplacement> g_informationReplaced;

BOOL WINAPI InformationWithoutIndex(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    // The real function fills the structure first; on success both halves of the file index become
    // 0, as on a file system that gives none. The other fields stay true.
    const BOOL known = g_fileInformation(file, info);
    if (known) info->nFileIndexHigh = info->nFileIndexLow = 0;
    return known;
}

}  // namespace

FlushRefused::FlushRefused(DWORD error) {
    // The error and the count are set before the replacement goes in, so the first refused flush
    // already reports the right error and counts from 0.
    g_flushError = error;
    g_flushCalls = 0;
    g_flushReplaced = std::make_unique<ImportReplacement>("kernel32.dll", "FlushFileBuffers",
                                                          reinterpret_cast<const void*>(&RefusedFlush));
}

FlushRefused::~FlushRefused() { g_flushReplaced.reset(); }

int FlushRefused::calls() const { return g_flushCalls; }

NoFileIndex::NoFileIndex() {
    g_informationReplaced = std::make_unique<ImportReplacement>(
        "kernel32.dll", "GetFileInformationByHandle", reinterpret_cast<const void*>(&InformationWithoutIndex));
    // InformationWithoutIndex calls through this pointer, so it must be set before the program
    // next asks for file information.
    g_fileInformation = reinterpret_cast<decltype(g_fileInformation)>(g_informationReplaced->original());
}

NoFileIndex::~NoFileIndex() { g_informationReplaced.reset(); }

}  // namespace tulvex::test

#endif
