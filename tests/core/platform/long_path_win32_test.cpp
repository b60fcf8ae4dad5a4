// The Windows file layer at paths beyond the system's old limit of 260
// characters and on network shares, with Windows' own behaviour that Wine
// does not show put back (support/windows_limits.h): the limit itself, a
// server that offers no flush, one that gives every file the index 0.
#include <gtest/gtest.h>

#include "platform/windows_api.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "conversion/conversion_run.h"
#include "conversion/restore_run.h"
#include "conversion/run_record.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/long_path.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "platform/wide_text.h"
#include "preview/overlay_file_system.h"
#include "preview/predicted_changes.h"
#include "project/project_group.h"
#include "support/error_of.h"
#include "conversion/quiet_windows.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"
#include "support/windows_limits.h"
#include "support/windows_tree.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::ClassicPathLimit;
using test::ErrorOf;
using test::FilesBelow;
using test::FolderTreeRemover;
using test::TempFolder;

fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Folder names below a temporary folder until its path has more than
// `length` characters; a project in there passes the old limit, its backups
// and temporary names further still.
std::string DeepFolder(const TempFolder& base, std::size_t length) {
    std::string relative;
    for (int i = 1; base.internal(relative).size() <= length; ++i) {
        relative += "Kunde " + std::to_string(i) + " mit einem recht langen Ordnernamen (Ablage)\\";
    }
    return relative;
}

// The first folder of a relative path, to be removed with all below it.
std::string FirstFolder(const TempFolder& base, const std::string& relative) {
    return base.internal(relative.substr(0, relative.find('\\')));
}

// The current folder for the object's life.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) {
        wchar_t old[MAX_PATH + 1] = {};
        ::GetCurrentDirectoryW(MAX_PATH + 1, old);
        m_old = old;
        ::SetCurrentDirectoryW(folder.wstring().c_str());
    }
    ~CurrentFolder() { ::SetCurrentDirectoryW(m_old.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::wstring m_old;
};

// The emulated limit is no empty gesture: the functions the file layer calls
// are limited, and a plain long path is refused where its extended form is not.
TEST(LongPathWin32, TheClassicLimitRefusesPlainLongPaths) {
    TempFolder dir;
    const std::string relative = DeepFolder(dir, 300);
    const std::string folder = dir.internal(relative);
    fs::create_directories(Utf8Path(folder));
    const FolderTreeRemover remover(FirstFolder(dir, relative));
    const std::wstring file = Utf8ToWide(folder + "Form1.frm");
    ClassicPathLimit limit;
    for (const char* function : {"CreateFileW", "GetFileAttributesW", "GetFileAttributesExW", "SetFileAttributesW",
                                 "DeleteFileW", "CreateDirectoryW", "FindFirstFileW", "MoveFileExW"}) {
        EXPECT_NE(std::find(limit.replaced().begin(), limit.replaced().end(), function), limit.replaced().end())
            << function << " is not limited";
    }
    HANDLE plain = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(plain, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(limit.refused(), 1);
    HANDLE extended = ::CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(extended, INVALID_HANDLE_VALUE);
    if (extended != INVALID_HANDLE_VALUE) ::CloseHandle(extended);
    if (plain != INVALID_HANDLE_VALUE) ::CloseHandle(plain);
}

TEST(LongPathWin32, PathsAreMadeAbsoluteBeforeTheyTakeTheExtendedForm) {
    TempFolder dir;
    const std::string folder = dir.internal();  // ends with a backslash
    ASSERT_EQ(folder[1], ':') << folder;
    const std::string drive = folder.substr(0, 2);
    const std::string inside = folder.substr(0, folder.size() - 1);
    CurrentFolder current(dir.path());
    const struct {
        std::string path;
        std::string system;
    } cases[] = {
        {"Kasse.vbp", "\\\\?\\" + folder + "Kasse.vbp"},
        {"Sub\\..\\.\\a.frm", "\\\\?\\" + folder + "a.frm"},
        {"Sub/b.bas", "\\\\?\\" + folder + "Sub\\b.bas"},
        {".", "\\\\?\\" + inside},
        {"..\\" + NameOf(inside) + "\\a.frm", "\\\\?\\" + folder + "a.frm"},
        {"\\Projekte\\a.frm", "\\\\?\\" + drive + "\\Projekte\\a.frm"},
        {drive + "a.frm", "\\\\?\\" + folder + "a.frm"},
        {folder + "a.frm ", "\\\\?\\" + folder + "a.frm"},
        {"\\\\server\\share\\proj\\x.vbp", "\\\\?\\UNC\\server\\share\\proj\\x.vbp"},
        {"\\\\?\\" + folder + "a.frm", "\\\\?\\" + folder + "a.frm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WideToUtf8(SystemPath(c.path)), c.system);
    }
    // The system would cut the path at the NUL and name another file.
    EXPECT_EQ(ErrorOf([&] { SystemPath(folder + std::string("a.frm\0.bas", 10)); }), err::BadFileNameOrNumber);
}

// A project named by its network path (an argument, the open dialog's
// answer) stays on its share: the standard library would put it on the
// current drive.
TEST(LongPathWin32, NetworkPathsOfProjectsStayNetworkPaths) {
    const struct {
        const char* given;
        const char* internal;
    } cases[] = {
        {"\\\\server\\share\\proj\\x.vbp", "\\\\server\\share\\proj\\x.vbp"},
        {"//server/share/proj/x.vbp", "\\\\server\\share\\proj\\x.vbp"},
        {"\\\\server\\share\\proj\\..\\.\\x.vbp", "\\\\server\\share\\x.vbp"},
        {"\\\\?\\UNC\\server\\share\\proj\\x.vbp", "\\\\server\\share\\proj\\x.vbp"},
        {"\\\\?\\C:\\Projekte\\..\\x.vbp", "C:\\x.vbp"},
        {"C:\\Projekte\\x.vbp", "C:\\Projekte\\x.vbp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(AbsoluteInternalPath(c.given), std::optional<std::string>(c.internal));
        // The form the preview names its files in keeps the server too.
        std::error_code ec;
        EXPECT_EQ(AbsoluteNormalPath(Utf8Path(c.given), ec), Utf8Path(c.internal));
    }
}

// Every operation of the file layer, at a path of more than 300 characters,
// on Windows as it is without the long-path opt-in.
TEST(LongPathWin32, EveryFileOperationReachesAFolderBeyondTheLimit) {
    TempFolder dir;
    const std::string relative = DeepFolder(dir, 300);
    const std::string folder = dir.internal(relative);
    dir.write(relative + "Form1.frm", "alt");
    dir.write(relative + "Modul1.bas", "modul");
    dir.write(relative + "Sub/Klasse1.cls", "klasse");
    const std::string form = folder + "Form1.frm";
    ASSERT_GT(form.size(), 300u);
    const FolderTreeRemover remover(FirstFolder(dir, relative));

    FileSystem& files = RealFiles();
    const struct {
        const char* what;
        std::function<void()> check;
    } cases[] = {
        {"read", [&] { EXPECT_EQ(ReadWholeFile(form), "alt"); }},
        {"length", [&] { EXPECT_EQ(FileLength(form), 3u); }},
        {"kinds",
         [&] {
             EXPECT_TRUE(files.isFile(form));
             EXPECT_FALSE(files.isReadOnly(form));
             EXPECT_EQ(files.entryKind(form, Links::Kept), EntryKind::File);
             EXPECT_EQ(files.entryKind(folder + "Sub", Links::Followed), EntryKind::Folder);
             EXPECT_EQ(files.entryKind(folder + "fehlt.frm", Links::Followed), EntryKind::Missing);
         }},
        {"first match", [&] { EXPECT_EQ(FirstMatch(folder + "*.bas"), "Modul1.bas"); }},
        {"names starting with",
         [&] { EXPECT_EQ(files.namesStartingWith(folder, "Form"), std::vector<std::string>{"Form1.frm"}); }},
        {"folder listing",
         [&] {
             std::vector<std::string> names;
             for (const FolderEntry& e : files.folderEntries(folder)) names.push_back(e.name);
             std::sort(names.begin(), names.end());
             EXPECT_EQ(names, (std::vector<std::string>{"Form1.frm", "Modul1.bas", "Sub"}));
         }},
        {"replace whole (temporary file, flush, rename)", [&] { ReplaceFileContent(form, "neu"); }},
        {"copy", [&] { CopyFile(folder + "Modul1.bas", folder + "Sub\\Modul1.bas"); }},
        {"new folder and new name",
         [&] {
             MakeFolder(folder + "_Backup");
             const std::unique_ptr<OutputFile> made = files.createNew(folder + "_Backup\\.~tvx-neu");
             made->write("x", 1);
             made->sync();
             made->close();
             files.moveToNewName(folder + "_Backup\\.~tvx-neu", folder + "_Backup\\Form1.frm");
         }},
        {"delete", [&] { DeleteFile(folder + "Sub\\Klasse1.cls"); }},
        {"identity of two spellings",
         [&] {
             const std::optional<FileIdentity> id = files.identity(form);
             EXPECT_TRUE(id.has_value());
             EXPECT_EQ(files.identity(folder + "Sub\\..\\FORM1.FRM"), id);
             EXPECT_TRUE(SameFile(form, folder + "form1.frm"));
             EXPECT_EQ(files.finalTarget(form), form);
         }},
        {"project lock",
         [&] {
             const auto held = ProjectLock::tryTake(form);
             EXPECT_NE(held, nullptr);
             EXPECT_EQ(ProjectLock::tryTake(folder + "Sub\\..\\form1.frm"), nullptr) << "one project, one lock";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClassicPathLimit limit;
        EXPECT_NO_THROW(c.check());
        EXPECT_EQ(limit.refused(), 0) << WideToUtf8(limit.firstRefused());
    }
    EXPECT_EQ(dir.read(relative + "Form1.frm"), "neu");
    EXPECT_EQ(dir.read(relative + "Sub/Modul1.bas"), "modul");
    EXPECT_EQ(dir.read(relative + "_Backup/Form1.frm"), "x");
    EXPECT_FALSE(dir.exists(relative + "Sub/Klasse1.cls"));
}

const std::string& kOldReference = test::kOldReferenceLine;
const std::map<std::string, std::string> kProjectFiles = {
    {"Demo.vbp", "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\nModule=B; Sub\\b.bas\r\nClass=C; c.cls\r\n"},
    {"a.frm", "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex.PopUp 1: tulvex.init: End Sub\r\n"},
    {"Sub/b.bas", "Attribute VB_Name = \"B\"\r\nDim s As TULVEX.TulvexMenuStyle\r\n"},
    {"c.cls", "Attribute VB_Name = \"C\"\r\nPrivate x As Long\r\n"},
};

struct Trees {
    // What a dry run (the wizard's preview) predicts: each file it would
    // change, as shown, with its diff.
    std::map<std::string, std::string> predicted;
    std::map<std::string, std::string> afterRun;
    std::map<std::string, std::string> afterRestore;
};

// The run over all members of the project in `folder`, with backups.
void SetUpRunOverAll(QuietWindows& w, const std::string& folder) {
    w.setProject(folder + "Demo.vbp", folder);
    w.setBackupChecked(true);
    for (const char* entry : {"a.frm", "c.cls", "Sub\\b.bas"}) w.addEntry(entry, true);
}

// Writes the small project into `folder` (an internal path ending with a
// backslash, `native` the same folder for the test's own reading), runs over
// all its members with backups and restores it, each step inside `scope`
// (the limits the step meets).
Trees RunAndRestore(const std::string& folder, const fs::path& native,
                    const std::function<std::function<void()>(const char* step)>& scope) {
    for (const auto& [name, bytes] : kProjectFiles) {
        fs::create_directories((native / Utf8Path(name)).parent_path());
        test::WriteBytes(native / Utf8Path(name), bytes);
    }
    Trees trees;
    {
        QuietWindows w;
        SetUpRunOverAll(w, folder);
        OverlayFileSystem view(RealFiles());
        const auto done = scope("dry run");
        RunResult result;
        {
            ScopedFileSystem inView(view);
            result = RunConversion(w);
        }
        EXPECT_EQ(result.ending, RunEnding::Completed);
        for (const PredictedChange& change : PredictedChanges(view, NativePath(folder), result))
            trees.predicted[change.shown] = ChangeDiff(change);
        done();
    }
    {
        QuietWindows w;
        SetUpRunOverAll(w, folder);
        const auto done = scope("run");
        EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
        done();
    }
    trees.afterRun = FilesBelow(folder);
    {
        QuietWindows w;
        w.setProject(folder + "Demo.vbp", folder);
        const auto done = scope("restore");
        const RestoreResult result = RunRestore(w, {});
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        EXPECT_EQ(result.restoredCount, 2);
        done();
    }
    trees.afterRestore = FilesBelow(folder);
    return trees;
}

// What the same steps leave in a folder with a short path, without limits.
const Trees& ShortPathTrees() {
    static const Trees trees = [] {
        TempFolder dir;
        return RunAndRestore(dir.internal(), dir.path(), [](const char*) { return [] {}; });
    }();
    return trees;
}

void ExpectAsAtAShortPath(const Trees& trees) {
    const Trees& expected = ShortPathTrees();
    // The record and the copies are there, converted members differ: the
    // comparison below is no comparison of two empty runs.
    const std::string record = NameOf(RunRecord::PathFor("X:\\Demo.vbp", "X:\\"));
    ASSERT_EQ(expected.afterRun.count("_Backup\\" + record), 1u) << record;
    ASSERT_EQ(expected.afterRun.count("Sub\\_Backup\\b.bas"), 1u);
    ASSERT_NE(expected.afterRun.at("a.frm"), kProjectFiles.at("a.frm"));
    EXPECT_EQ(expected.afterRestore.at("a.frm"), kProjectFiles.at("a.frm"));
    ASSERT_EQ(expected.predicted.count("Sub/b.bas"), 1u);
    EXPECT_NE(expected.predicted.at("Sub/b.bas").find("--- a/Sub/b.bas"), std::string::npos);
    EXPECT_EQ(trees.predicted, expected.predicted);
    EXPECT_EQ(trees.afterRun, expected.afterRun);
    EXPECT_EQ(trees.afterRestore, expected.afterRestore);
}

// A run with backups, its record and a restore, at a project path of more
// than 300 characters: the same files, copies and record as at a short path.
TEST(LongPathWin32, RunRecordAndRestoreBeyondTheLimit) {
    TempFolder dir;
    const std::string relative = DeepFolder(dir, 300);
    const std::string folder = dir.internal(relative);
    ASSERT_GT((folder + "Demo.vbp").size(), 300u);
    const FolderTreeRemover remover(FirstFolder(dir, relative));
    const Trees trees = RunAndRestore(folder, dir.path() / Utf8Path(relative), [](const char* step) {
        auto limit = std::make_shared<ClassicPathLimit>();
        return [limit, step] { EXPECT_EQ(limit->refused(), 0) << step << ": " << WideToUtf8(limit->firstRefused()); };
    });
    ExpectAsAtAShortPath(trees);
}

// A network server that offers no flush, or gives every file the index 0,
// as some do: the run, the record and the restore still come out as on a
// local disk.
TEST(LongPathWin32, ServersWithoutFlushOrFileIndexStillRunAndRestore) {
    const struct {
        const char* what;
        DWORD flushError;  // 0: flushes work
        bool noIndex;
    } cases[] = {
        {"no flush (invalid function)", ERROR_INVALID_FUNCTION, false},
        {"no flush (not supported)", ERROR_NOT_SUPPORTED, false},
        {"file index 0", 0, true},
        {"both", ERROR_INVALID_FUNCTION, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const Trees trees = RunAndRestore(dir.internal(), dir.path(), [&c](const char* step) {
            auto flush = c.flushError ? std::make_shared<test::FlushRefused>(c.flushError) : nullptr;
            auto index = c.noIndex ? std::make_shared<test::NoFileIndex>() : nullptr;
            // A dry run writes nothing to the disk, and flushes nothing.
            const bool writes = std::string(step) != "dry run";
            return [flush, index, writes, step] {
                if (flush && writes) {
                    EXPECT_GT(flush->calls(), 0) << step;
                }
            };
        });
        ExpectAsAtAShortPath(trees);
    }
}

// A flush that fails for any other reason (the connection to the server
// lost) still stops the run before it replaces a file.
TEST(LongPathWin32, AFlushThatFailsOtherwiseStopsTheRun) {
    TempFolder dir;
    for (const auto& [name, bytes] : kProjectFiles) dir.write(name, bytes);
    QuietWindows w;
    w.setProject(dir.internal("Demo.vbp"), dir.internal());
    w.setBackupChecked(true);
    for (const char* entry : {"a.frm", "c.cls", "Sub\\b.bas"}) w.addEntry(entry, true);
    {
        test::FlushRefused lost(ERROR_NETNAME_DELETED);
        EXPECT_NE(RunConversion(w).ending, RunEnding::Completed);
        EXPECT_GT(lost.calls(), 0);
    }
    for (const auto& [name, bytes] : kProjectFiles) EXPECT_EQ(dir.read(name), bytes) << name;
}

// Where the server gives every folder and file the index 0, two projects of
// the same name in two folders are still two projects: each has its own
// lock, and a group lists both.
TEST(LongPathWin32, WithoutFileIndexTwoProjectsStayTwo) {
    TempFolder dir;
    dir.write("Kasse/Demo.vbp", "Type=Exe\r\n");
    dir.write("Lager/Demo.vbp", "Type=Exe\r\n");
    dir.write("Shop.vbg", "VBGROUP 5.0\r\nProject=Kasse\\Demo.vbp\r\nProject=Lager\\Demo.vbp\r\n");
    test::NoFileIndex noIndex;
    const auto kasse = ProjectLock::tryTake(dir.internal("Kasse\\Demo.vbp"));
    EXPECT_NE(kasse, nullptr);
    EXPECT_NE(ProjectLock::tryTake(dir.internal("Lager\\Demo.vbp")), nullptr);
    EXPECT_FALSE(SameFile(dir.internal("Kasse\\Demo.vbp"), dir.internal("Lager\\Demo.vbp")));
    EXPECT_EQ(ReadProjectGroup(dir.internal("Shop.vbg"), "Shop.vbg").projects.size(), 2u);
}

// A project on a network share, named by its network path: Wine maps the
// share to a folder (test-windows.sh prepares it). Beyond the limit as well,
// where the path takes the form "\\?\UNC\server\share\...".
TEST(LongPathWin32, RunRecordAndRestoreOnANetworkShare) {
    const char* share = std::getenv("TULVEX_TEST_SHARE");
    if (share == nullptr) {
        GTEST_SKIP() << "TULVEX_TEST_SHARE not set (test-windows.sh maps a network share for Wine); skipped";
    }
    for (const std::size_t length : {0, 300}) {
        SCOPED_TRACE(length);
        TempFolder dir(Utf8Path(share));
        ASSERT_EQ(dir.internal().substr(0, 2), "\\\\");
        const std::string relative = length > 0 ? DeepFolder(dir, length) : std::string();
        const std::string folder = dir.internal(relative);
        const FolderTreeRemover remover(length > 0 ? FirstFolder(dir, relative) : folder);
        const Trees trees = RunAndRestore(folder, dir.path() / Utf8Path(relative), [](const char* step) {
            auto limit = std::make_shared<ClassicPathLimit>();
            auto flush = std::make_shared<test::FlushRefused>(ERROR_INVALID_FUNCTION);
            return [limit, flush, step] {
                EXPECT_EQ(limit->refused(), 0) << step << ": " << WideToUtf8(limit->firstRefused());
            };
        });
        ExpectAsAtAShortPath(trees);
    }
}

}  // namespace
}  // namespace tulvex
