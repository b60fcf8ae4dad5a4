// What the real Windows file layer asks of the disk while a run or a restore
// replaces files: every file is flushed (FlushFileBuffers) after its last
// write and before it is moved over a member, a copy or the record, and every
// move is written through (MOVEFILE_WRITE_THROUGH), which on Windows stands
// for the flush of the folder. The calls are watched by taking the place of
// the system functions in this program's import table.
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/quiet_windows.h"
#include "conversion/restore_run.h"
#include "platform/wide_text.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

// Moves name paths while writes and flushes name handles, so `written` leads from a handle to the
// path key under which `unflushed` keeps the state. The test resets the whole struct before each
// watched command.
struct Watch {
    bool on = false;
    std::map<HANDLE, std::wstring> written;  // files opened for writing, by handle
    // True stands for data not yet flushed, false for flushed data, no entry for a file not opened
    // for writing while the watch was on. Entries outlive the handle, since a file may be closed
    // before it is moved.
    std::map<std::wstring, bool> unflushed;  // written since the last flush
    std::vector<std::string> faults;
    int fileFlushes = 0;
    int moves = 0;
};
Watch g_watch;

// The path as a key: without a "\\?\" prefix, backslashes, lower case.
std::wstring Key(const wchar_t* path) {
    // The longer prefix has to be tried first, as both begin alike. From \\?\UNC\server\share\x,
    // substr(7) leaves \server\share\x, and the added backslash makes \\server\share\x.
    std::wstring key(path);
    if (key.starts_with(L"\\\\?\\UNC\\"))
        key = L"\\" + key.substr(7);
    else if (key.starts_with(L"\\\\?\\"))
        key = key.substr(4);
    for (auto& c : key) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return key;
}

std::string Shown(const std::wstring& key) { return WideToUtf8(key); }

// The real functions, null until Intercept has run. The Watched functions must call through these:
// a plain ::WriteFile in this program would go through the replaced table entry and end up in
// WatchedWriteFile again.
decltype(&::CreateFileW) g_createFile = nullptr;
decltype(&::WriteFile) g_writeFile = nullptr;
decltype(&::FlushFileBuffers) g_flushFileBuffers = nullptr;
decltype(&::CloseHandle) g_closeHandle = nullptr;
decltype(&::MoveFileExW) g_moveFileEx = nullptr;

HANDLE WINAPI WatchedCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    // The real call comes first, as the handle is its result. When it fails, nothing else is
    // called before the return, so the caller still finds its error in GetLastError.
    const HANDLE handle = g_createFile(name, access, share, security, disposition, flags, model);
    if (g_watch.on && handle != INVALID_HANDLE_VALUE && (access & (GENERIC_WRITE | FILE_WRITE_DATA)) != 0) {
        g_watch.written[handle] = Key(name);
        // Opening for writing counts as a change before any WriteFile: a new or emptied file moved
        // without a flush is a fault too.
        g_watch.unflushed[Key(name)] = true;
    }
    return handle;
}

BOOL WINAPI WatchedWriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
    // Marked whether or not the write then succeeds. Write, flush, write leaves the mark at true,
    // so a flush before the last write is not enough.
    if (g_watch.on)
        if (const auto it = g_watch.written.find(handle); it != g_watch.written.end())
            g_watch.unflushed[it->second] = true;
    return g_writeFile(handle, data, size, done, overlapped);
}

BOOL WINAPI WatchedFlushFileBuffers(HANDLE handle) {
    const BOOL ok = g_flushFileBuffers(handle);
    if (ok && g_watch.on) {
        if (const auto it = g_watch.written.find(handle); it != g_watch.written.end()) {
            g_watch.unflushed[it->second] = false;
            ++g_watch.fileFlushes;
        }
    }
    return ok;
}

BOOL WINAPI WatchedCloseHandle(HANDLE handle) {
    // Erased before the close, because from then on another open may be given the same handle
    // value, and its writes would be charged to the old path.
    if (g_watch.on) g_watch.written.erase(handle);
    return g_closeHandle(handle);
}

BOOL WINAPI WatchedMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
    const BOOL ok = g_moveFileEx(from, to, flags);
    if (ok && g_watch.on) {
        ++g_watch.moves;
        const std::wstring source = Key(from);
        const std::wstring target = Key(to);
        const auto state = g_watch.unflushed.find(source);
        if (state == g_watch.unflushed.end())
            g_watch.faults.push_back("a move of a file the command did not write: " + Shown(source));
        else if (state->second)
            g_watch.faults.push_back("a move of " + Shown(source) + " before its data was flushed");
        if ((flags & MOVEFILE_WRITE_THROUGH) == 0)
            g_watch.faults.push_back("a move of " + Shown(source) + " to " + Shown(target) + " not written through");
        // Read before the erase, which makes `state` invalid. The state travels with the file: a
        // flushed temporary file moved to a.frm leaves a.frm at false, so moving a.frm on is no
        // fault, while a file of unknown origin counts as unflushed under its new name.
        const bool unflushed = state == g_watch.unflushed.end() || state->second;
        g_watch.unflushed.erase(source);
        g_watch.unflushed[target] = unflushed;
    }
    return ok;
}

// Puts `replacement` into this program's import table in the place of the
// system function `name`; returns the function that was there, nothing when
// the program does not import it by name.
void* Replace(const char* name, void* replacement) {
    auto* const base = reinterpret_cast<std::uint8_t*>(::GetModuleHandleW(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        if (d->OriginalFirstThunk == 0) continue;  // no names to go by
        // Two arrays in the same order: this one still holds the names, while the loader has
        // filled the one at FirstThunk with the addresses that calls go through. The slot to
        // change is the one at the index of the matching name.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by number holds the ordinal where the others hold an offset to the name;
            // following it would read a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
            // The table may lie in read-only pages, where a plain write would crash, so the page
            // is made writable for the exchange and then given its old protection back.
            DWORD protection = 0;
            ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            void* const previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

template <typename F>
bool Intercept(F& real, const char* name, F watched) {
    // A second call, as when the test is repeated in one process, must not replace again: it would
    // get the watched function back as the real one, and that function would call itself without
    // end.
    if (real) return true;
    real = reinterpret_cast<F>(Replace(name, reinterpret_cast<void*>(watched)));
    return real != nullptr;
}

class Windows final : public QuietWindows {
public:
    Windows(const test::TempFolder& dir, const std::vector<std::string>& entries, bool backups) {
        for (const auto& entry : entries) addEntry(entry);
        setProject(dir.internal("P\\Demo.vbp"), dir.internal("P\\"));
        setBackupChecked(backups);
    }
};

const std::string kOld = "Attribute VB_Name = \"M\"\r\nSub S()\r\n    Tulvex.PopUp 1\r\nEnd Sub\r\n";
// Relative to the project folder P: one member in it, one below it, one beside it through "..",
// and clean.cls, which has no Tulvex call in it.
const std::vector<std::string> kEntries = {"a.frm", "Sub\\b.bas", "..\\shared.bas", "clean.cls"};

void WriteProject(const test::TempFolder& dir) {
    std::string text = "Type=Exe\r\n" + test::kOldReferenceLine + "\r\n";
    for (const auto& entry : kEntries) text += "Module=M; " + entry + "\r\n";
    dir.write("P/Demo.vbp", text);
    dir.write("P/a.frm", "VERSION 5.00\r\n" + kOld);
    dir.write("P/Sub/b.bas", kOld);
    dir.write("shared.bas", kOld);
    dir.write("P/clean.cls", "Attribute VB_Name = \"C\"\r\n");
}

bool Convert(const test::TempFolder& dir, bool backups) {
    Windows windows(dir, kEntries, backups);
    return RunConversion(windows).ending == RunEnding::Completed;
}

bool Restore(const test::TempFolder& dir, bool force) {
    Windows windows(dir, kEntries, true);
    RestoreSettings settings;
    settings.force = force;
    return RunRestore(windows, settings).ending == RestoreEnding::Completed;
}

TEST(FileLayerFlushes, EveryReplacedFileIsFlushedAndEveryMoveWrittenThrough) {
    ASSERT_TRUE(Intercept(g_createFile, "CreateFileW", &WatchedCreateFile));
    ASSERT_TRUE(Intercept(g_writeFile, "WriteFile", &WatchedWriteFile));
    // Not imported at all, it is never called: every move below is then one of unflushed data.
    EXPECT_TRUE(Intercept(g_flushFileBuffers, "FlushFileBuffers", &WatchedFlushFileBuffers))
        << "the program never flushes a file";
    ASSERT_TRUE(Intercept(g_closeHandle, "CloseHandle", &WatchedCloseHandle));
    ASSERT_TRUE(Intercept(g_moveFileEx, "MoveFileExW", &WatchedMoveFileEx));

    struct Case {
        const char* name;
        std::function<void(const test::TempFolder&)> before;  // not watched
        std::function<bool(const test::TempFolder&)> command;
    };
    const std::vector<Case> cases{
        {"a run with backups", {}, [](const test::TempFolder& dir) { return Convert(dir, true); }},
        {"a run without backups", {}, [](const test::TempFolder& dir) { return Convert(dir, false); }},
        {"a run over the backups of an earlier one",
         [](const test::TempFolder& dir) {
             Convert(dir, true);
             // Puts the old text back, so that the second run has this member to convert again.
             dir.write("P/a.frm", "VERSION 5.00\r\n" + kOld);
         },
         [](const test::TempFolder& dir) { return Convert(dir, true); }},
        {"a restore", [](const test::TempFolder& dir) { Convert(dir, true); },
         [](const test::TempFolder& dir) { return Restore(dir, false); }},
        {"a forced restore of an edited member",
         [](const test::TempFolder& dir) {
             Convert(dir, true);
             dir.write("P/Sub/b.bas", kOld + "' edited\r\n");
         },
         [](const test::TempFolder& dir) { return Restore(dir, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        WriteProject(dir);
        if (c.before) c.before(dir);

        // Clears what the case before left behind; the preparation above ran with the watch off
        // and left no entries.
        g_watch = {};
        g_watch.on = true;
        const bool ended = c.command(dir);
        g_watch.on = false;

        ASSERT_TRUE(ended) << "the command did not end as it should";
        EXPECT_EQ(g_watch.faults, std::vector<std::string>{});
        // The watch sees the layer's calls at all: each replaced file is a
        // flushed file moved into place.
        EXPECT_GE(g_watch.moves, 3);
        // Each move needs a flushed file of its own, so flushes may outnumber moves but not fall
        // below them.
        EXPECT_GE(g_watch.fileFlushes, g_watch.moves);
    }
}

}  // namespace
}  // namespace tulvex
