// What the real POSIX file layer asks of the disk while a run or a restore
// replaces files: every file is flushed (fsync) after its last write and
// before it is renamed over a member, a copy or the record, and every folder
// a rename changed is flushed after that rename, before the command reports
// that it is done. The crash model checks the order of the operations the
// file layer is asked for; this checks that the layer itself passes them on
// to the kernel. The calls are watched by taking the place of the C
// library's functions in this program alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/quiet_windows.h"
#include "conversion/restore_run.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The file and folder operations of one command, in the order they happened.
struct Watch {
    bool on = false;
    std::uint64_t clock = 0;
    std::map<int, std::string> openFiles;    // written files by descriptor
    std::map<int, std::string> openFolders;  // folders opened to be flushed
    // Files written since their last flush (false: flushed after the last write).
    std::map<std::string, bool> unflushed;
    std::map<std::string, std::uint64_t> folderFlushed;  // folder -> time of its last flush
    struct NameChange {
        std::string folder;
        std::string what;
        std::uint64_t at;
    };
    std::vector<NameChange> nameChanges;
    std::vector<std::string> faults;
    int fileFlushes = 0;
    int renames = 0;
};
Watch g_watch;

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Absolute, with the links among its folders resolved (a member's link is
// replaced in its target's folder, which the layer names by its real path),
// the last name kept as it is.
std::string Key(const char* path) {
    std::error_code ignored;
    const fs::path p = fs::absolute(path, ignored).lexically_normal();
    const fs::path named = p.has_filename() ? p : p.parent_path();
    return (fs::weakly_canonical(named.parent_path(), ignored) / named.filename()).string();
}
std::string FolderKey(const std::string& fileKey) { return fs::path(fileKey).parent_path().string(); }

void Opened(int fd, const char* path, int flags) {
    if (!g_watch.on || fd < 0) return;
    g_watch.openFiles.erase(fd);
    g_watch.openFolders.erase(fd);
    if ((flags & O_DIRECTORY) != 0) {
        std::error_code ignored;
        g_watch.openFolders[fd] = fs::weakly_canonical(fs::absolute(path, ignored), ignored).string();
    } else if ((flags & O_ACCMODE) != O_RDONLY) {
        const std::string key = Key(path);
        g_watch.openFiles[fd] = key;
        g_watch.unflushed[key] = true;
        if ((flags & O_CREAT) != 0) g_watch.nameChanges.push_back({FolderKey(key), "made " + key, ++g_watch.clock});
    }
}

void Flushed(int fd) {
    if (!g_watch.on) return;
    ++g_watch.clock;
    if (const auto it = g_watch.openFiles.find(fd); it != g_watch.openFiles.end()) {
        g_watch.unflushed[it->second] = false;
        ++g_watch.fileFlushes;
    } else if (const auto folder = g_watch.openFolders.find(fd); folder != g_watch.openFolders.end()) {
        g_watch.folderFlushed[folder->second] = g_watch.clock;
    }
}

// A file takes a name by a rename (or a second name): its data must be on the
// disk first, and both folders must be flushed later.
void Renamed(const char* from, const char* to, const char* how) {
    if (!g_watch.on) return;
    ++g_watch.renames;
    const std::string source = Key(from);
    const std::string target = Key(to);
    const auto state = g_watch.unflushed.find(source);
    if (state == g_watch.unflushed.end())
        g_watch.faults.push_back(std::string(how) + " of a file the command did not write: " + source);
    else if (state->second)
        g_watch.faults.push_back(std::string(how) + " of " + source + " to " + target + " before its data was flushed");
    const bool unflushed = state == g_watch.unflushed.end() || state->second;
    g_watch.unflushed.erase(source);
    g_watch.unflushed[target] = unflushed;
    const std::uint64_t at = ++g_watch.clock;
    const std::string what = std::string(how) + " " + source + " -> " + target;
    g_watch.nameChanges.push_back({FolderKey(source), what, at});
    if (FolderKey(target) != FolderKey(source)) g_watch.nameChanges.push_back({FolderKey(target), what, at});
}

int OpenWith(const char* name, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = static_cast<mode_t>(va_arg(args, int));
    using Open = int (*)(const char*, int, ...);
    static const auto real = Real<Open>("open");
    static const auto real64 = Real<Open>("open64");
    const int fd = (name[4] == '6' ? real64 : real)(path, flags, mode);
    Opened(fd, path, flags);
    return fd;
}

}  // namespace

extern "C" {
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWith("open", path, flags, args);
    va_end(args);
    return fd;
}
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWith("open64", path, flags, args);
    va_end(args);
    return fd;
}
ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (g_watch.on)
        if (const auto it = g_watch.openFiles.find(fd); it != g_watch.openFiles.end())
            g_watch.unflushed[it->second] = true;
    return real(fd, data, size);
}
int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    const int rc = real(fd);
    if (rc == 0) Flushed(fd);
    return rc;
}
int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    const int rc = real(fd);
    if (rc == 0) Flushed(fd);
    return rc;
}
int close(int fd) {
    static const auto real = Real<int (*)(int)>("close");
    if (g_watch.on) {
        g_watch.openFiles.erase(fd);
        g_watch.openFolders.erase(fd);
    }
    return real(fd);
}
int rename(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    const int rc = real(from, to);
    if (rc == 0) Renamed(from, to, "rename");
    return rc;
}
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int rc = real(fromFolder, from, toFolder, to, flags);
    if (rc == 0) {
        if (fromFolder == AT_FDCWD && toFolder == AT_FDCWD)
            Renamed(from, to, "renameat2");
        else if (g_watch.on)
            g_watch.faults.push_back("renameat2 relative to a folder descriptor, which this check does not follow");
    }
    return rc;
}
int link(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    const int rc = real(from, to);
    if (rc == 0) Renamed(from, to, "link");
    return rc;
}
int mkdir(const char* path, mode_t mode) noexcept {
    static const auto real = Real<int (*)(const char*, mode_t)>("mkdir");
    const int rc = real(path, mode);
    if (rc == 0 && g_watch.on) {
        const std::string key = Key(path);
        g_watch.nameChanges.push_back({FolderKey(key), "mkdir " + key, ++g_watch.clock});
    }
    return rc;
}
}

namespace tulvex {
namespace {

using test::TempFolder;

// The faults of the command watched last: a name change whose folder was not
// flushed after it (new temporary files that were renamed away again need
// none: their names went with the rename).
std::vector<std::string> FaultsAtTheEnd() {
    std::vector<std::string> faults = g_watch.faults;
    for (const auto& change : g_watch.nameChanges) {
        if (change.what.starts_with("made ")) continue;
        const auto flushed = g_watch.folderFlushed.find(change.folder);
        if (flushed == g_watch.folderFlushed.end() || flushed->second < change.at)
            faults.push_back("the folder " + change.folder + " was not flushed after: " + change.what);
    }
    return faults;
}

class Windows final : public QuietWindows {
public:
    Windows(const TempFolder& dir, const std::string& project, const std::vector<std::string>& entries, bool backups) {
        for (const auto& entry : entries) addEntry(entry);
        setProject(dir.internal(project), dir.internal(project.substr(0, project.rfind('/') + 1)));
        setBackupChecked(backups);
    }
};

const std::string kOld = "Attribute VB_Name = \"M\"\r\nSub S()\r\n    Tulvex.PopUp 1\r\nEnd Sub\r\n";

// P/Demo.vbp with members in its folder, in a sub-folder, one folder up,
// one through a link into another folder, and one without old names.
const std::vector<std::string> kEntries = {"a.frm", "Sub\\b.bas", "..\\shared.bas", "linked.bas", "clean.cls"};

void WriteProject(const TempFolder& dir, bool projectThroughLink) {
    std::string text = "Type=Exe\r\n" + test::kOldReferenceLine + "\r\n";
    for (const auto& entry : kEntries) text += "Module=M; " + entry + "\r\n";
    dir.write(projectThroughLink ? "Real/Demo.vbp" : "P/Demo.vbp", text);
    dir.write("P/a.frm", "VERSION 5.00\r\n" + kOld);
    if (projectThroughLink) fs::create_symlink(dir.path() / "Real/Demo.vbp", dir.path() / "P/Demo.vbp");
    dir.write("P/Sub/b.bas", kOld);
    dir.write("shared.bas", kOld);
    dir.write("Other/real.bas", kOld);
    fs::create_symlink(dir.path() / "Other/real.bas", dir.path() / "P/linked.bas");
    dir.write("P/clean.cls", "Attribute VB_Name = \"C\"\r\n");
}

bool Convert(const TempFolder& dir, bool backups) {
    Windows windows(dir, "P/Demo.vbp", kEntries, backups);
    return RunConversion(windows).ending == RunEnding::Completed;
}

bool Restore(const TempFolder& dir, bool force) {
    Windows windows(dir, "P/Demo.vbp", kEntries, true);
    RestoreSettings settings;
    settings.force = force;
    return RunRestore(windows, settings).ending == RestoreEnding::Completed;
}

TEST(FileLayerFlushes, EveryReplacedFileAndEveryChangedFolderIsFlushedBeforeTheCommandEnds) {
    struct Case {
        const char* name;
        bool projectThroughLink;
        std::function<void(const TempFolder&)> before;  // not watched
        std::function<bool(const TempFolder&)> command;
    };
    const auto run = [](bool backups) { return [backups](const TempFolder& dir) { return Convert(dir, backups); }; };
    const std::vector<Case> cases{
        {"a run with backups", false, {}, run(true)},
        {"a run without backups", false, {}, run(false)},
        {"a run with the project file through a link", true, {}, run(true)},
        // The second run's copies are staged beside the first run's and
        // renamed over them, or let go.
        {"a run over the backups of an earlier one", false,
         [](const TempFolder& dir) {
             Convert(dir, true);
             dir.write("P/a.frm", "VERSION 5.00\r\n" + kOld);
         },
         run(true)},
        {"a restore", false, [](const TempFolder& dir) { Convert(dir, true); },
         [](const TempFolder& dir) { return Restore(dir, false); }},
        // The edited file is kept in its backup folder before its copy goes back.
        {"a forced restore of an edited member", false,
         [](const TempFolder& dir) {
             Convert(dir, true);
             dir.write("P/Sub/b.bas", kOld + "' edited\r\n");
         },
         [](const TempFolder& dir) { return Restore(dir, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir(test::RamBackedBase());
        WriteProject(dir, c.projectThroughLink);
        if (c.before) c.before(dir);

        g_watch = {};
        g_watch.on = true;
        const bool ended = c.command(dir);
        g_watch.on = false;

        ASSERT_TRUE(ended) << "the command did not end as it should";
        EXPECT_EQ(FaultsAtTheEnd(), std::vector<std::string>{});
        // The watch sees the layer's calls at all: each replaced file is a
        // flushed file renamed into place.
        EXPECT_GE(g_watch.renames, 3);
        EXPECT_GE(g_watch.fileFlushes, g_watch.renames);
        EXPECT_FALSE(g_watch.folderFlushed.empty());
    }
}

}  // namespace
}  // namespace tulvex
