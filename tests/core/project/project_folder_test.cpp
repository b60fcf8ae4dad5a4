// The projects below a folder, and operands with wildcards.
#include "project/project_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// The paths relative to the folder, with backslashes.
std::vector<std::string> Relative(const TempFolder& dir, const std::vector<std::string>& paths) {
    const std::string base = dir.internal("");
    std::vector<std::string> relative;
    for (const auto& path : paths) relative.push_back(path.substr(base.size()));
    return relative;
}

TEST(ProjectFolder, EveryProjectAndGroupBelowInPathOrder) {
    TempFolder dir;
    for (const char* file :
         {"b.vbp", "A/Z.VBP", "A/alles.vbg", "a2/x.Vbp", "A/Tief/Unten/u.vbp", "Ä/ä.vbp", "A/notes.txt", "A/frm.frm",
          "A/vbp", "_Backup/old.vbp", "A/_BACKUP/old.vbp", ".git/x.vbp", "A/.svn/x.vbp", "A/.hg/x.vbg", "A/CVS/x.vbp",
          "A/cvs/y.vbp", "A/.~tvx-0123-Z.vbp", "Gitter.git/in.vbp"})
        dir.write(file, "Type=Exe\r\n");
    fs::create_directory(dir.path() / "Leer.vbp");  // a folder, whatever its name
    const std::vector<std::string> expected{"A\\alles.vbg", "A\\Tief\\Unten\\u.vbp", "A\\Z.VBP", "a2\\x.Vbp",
                                            "b.vbp",        "Gitter.git\\in.vbp",    "Ä\\ä.vbp"};
    const std::string root = dir.internal("");
    EXPECT_EQ(Relative(dir, ProjectFilesBelow(root)), expected);
    EXPECT_EQ(Relative(dir, ProjectFilesBelow(root.substr(0, root.size() - 1))), expected) << "no final backslash";
}

#ifndef _WIN32
// A link to a project file counts (the run finds the file once anyway); a
// link to a folder is not entered, so that a link to a folder above cannot
// lead round for ever.
TEST(ProjectFolder, LinksToFilesCountLinksToFoldersAreNotEntered) {
    TempFolder dir;
    dir.write("Echt/e.vbp", "Type=Exe\r\n");
    fs::create_symlink("Echt/e.vbp", dir.path() / "Link.vbp");
    fs::create_symlink("Nirgends.vbp", dir.path() / "Tot.vbp");
    fs::create_directory_symlink(dir.path(), dir.path() / "Echt" / "Zurueck");
    EXPECT_EQ(Relative(dir, ProjectFilesBelow(dir.internal(""))),
              (std::vector<std::string>{"Echt\\e.vbp", "Link.vbp"}));
}
#endif

TEST(ProjectFolder, AFolderThatIsNotThereHoldsNothing) {
    TempFolder dir;
    dir.write("Datei.vbp", "Type=Exe\r\n");
    EXPECT_TRUE(ProjectFilesBelow(dir.internal("Fehlt")).empty());
    EXPECT_TRUE(ProjectFilesBelow(dir.internal("Datei.vbp")).empty());
}

// The walk names what it passed over that might have been a project: a
// "_Backup" folder holding project files (not one holding only members, nor
// a folder of version control), and folders and files it could not read.
TEST(ProjectFolder, WhatTheWalkPassesOverIsNamed) {
    TempFolder dir;
    for (const char* file : {"A/a.vbp", "A/_Backup/a.vbp", "A/_Backup/a.frm", "A/Sub/_BACKUP/m.bas", "A/.git/x.vbp",
                             "Geheim/g.vbp", "Blind/b.vbp", "Blind/c.frm", "Z/z.vbp"})
        dir.write(file, "Type=Exe\r\n");
    // A folder that may not be listed, and one whose names may not be looked
    // at (read, but not searched): as an ordinary user meets them.
    struct Refusing final : ForwardingFileSystem {
        std::string closed, blind;
        std::vector<FolderEntry> folderEntries(const std::string& folder) override {
            if (folder == closed) RaiseError(err::PermissionDenied);
            return ForwardingFileSystem::folderEntries(folder);
        }
        EntryKind entryKind(const std::string& path, Links links) override {
            if (path.starts_with(blind)) return EntryKind::Missing;
            return ForwardingFileSystem::entryKind(path, links);
        }
    } refusing;
    refusing.closed = dir.internal("Geheim\\");
    refusing.blind = dir.internal("Blind\\");
    const ScopedFileSystem scope(refusing);
    const FolderWalk walk = WalkProjectFolder(dir.internal(""));
    EXPECT_EQ(Relative(dir, walk.projects), (std::vector<std::string>{"A\\a.vbp", "Z\\z.vbp"}));
    const struct {
        std::string path;
        bool folder;
        PassedOver::Reason reason;
        int error;
    } expected[] = {
        {"A\\_Backup", true, PassedOver::Reason::BackupFolder, 0},
        {"Blind", true, PassedOver::Reason::Unreadable, err::PermissionDenied},
        {"Geheim", true, PassedOver::Reason::Unreadable, err::PermissionDenied},
    };
    ASSERT_EQ(walk.passedOver.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].path);
        const PassedOver& over = walk.passedOver[i];
        EXPECT_EQ(over.path, dir.internal(expected[i].path));
        EXPECT_EQ(over.folder, expected[i].folder);
        EXPECT_EQ(over.reason, expected[i].reason);
        EXPECT_EQ(over.errorNumber, expected[i].error);
        EXPECT_EQ(over.errorDescription, expected[i].error ? "Zugriff verweigert" : "");
    }

    // The folder itself: named, and nothing found.
    refusing.closed = dir.internal("A\\");
    const FolderWalk closed = WalkProjectFolder(dir.internal("A"));
    EXPECT_TRUE(closed.projects.empty());
    ASSERT_EQ(closed.passedOver.size(), 1u);
    EXPECT_EQ(closed.passedOver[0].path, dir.internal("A"));
}

#ifndef _WIN32
// A folder that can be listed, but whose names make paths too long for the
// system to look at: the walk names it with the error the system gave (the
// file layer's 52 for a name too long), not as a folder it may not search.
TEST(ProjectFolder, AFolderTooDeepForThePathLimitIsNamedWithThatCause) {
    TempFolder dir;
    // Deep enough that the folder's own path still fits, its names' do not.
    fs::path deep = dir.path();
    const std::size_t length = PATH_MAX - 200;
    while (deep.native().size() + 1 + 200 < length) deep /= std::string(200, 'd');
    deep /= std::string(length - deep.native().size() - 1, 'f');
    fs::create_directories(deep);
    const int at = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    const std::string below(255, 'e');
    ASSERT_EQ(::mkdirat(at, below.c_str(), 0755), 0);
    ::close(at);
    ASSERT_GE(deep.native().size() + 1 + below.size(), static_cast<std::size_t>(PATH_MAX));
    const FolderWalk walk = WalkProjectFolder(dir.internal(""));
    ASSERT_EQ(walk.passedOver.size(), 1u);
    EXPECT_EQ(walk.passedOver[0].path, InternalPath(deep.string()));
    EXPECT_EQ(walk.passedOver[0].reason, PassedOver::Reason::Unreadable);
    EXPECT_EQ(walk.passedOver[0].errorNumber, err::BadFileNameOrNumber);
    EXPECT_EQ(walk.passedOver[0].errorDescription, "Dateiname oder -nummer falsch");
    // The tree goes with the test: the deep name first, through its folder.
    const int again = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(again, 0);
    ::unlinkat(again, below.c_str(), AT_REMOVEDIR);
    ::close(again);
}

// A project file's name on a link to nothing, or on a pipe: a file the walk
// cannot read, named with the error that reading it meets.
TEST(ProjectFolder, ProjectNamesThatAreNoReadableFileAreNamed) {
    TempFolder dir;
    dir.write("Echt/e.vbp", "Type=Exe\r\n");
    fs::create_symlink("Nirgends.vbp", dir.path() / "Tot.vbp");
    ASSERT_EQ(::mkfifo((dir.path() / "Rohr.vbg").c_str(), 0600), 0);
    const FolderWalk walk = WalkProjectFolder(dir.internal(""));
    EXPECT_EQ(Relative(dir, walk.projects), (std::vector<std::string>{"Echt\\e.vbp"}));
    ASSERT_EQ(walk.passedOver.size(), 2u);
    EXPECT_EQ(walk.passedOver[0].path, dir.internal("Rohr.vbg"));
    EXPECT_EQ(walk.passedOver[0].errorNumber, err::PathFileAccess);
    EXPECT_FALSE(walk.passedOver[0].folder);
    EXPECT_EQ(walk.passedOver[1].path, dir.internal("Tot.vbp"));
    EXPECT_EQ(walk.passedOver[1].errorNumber, err::FileNotFound);
}
#endif

// A path through a folder "_Backup", in any letter case, as written or
// through a link, is no project's.
TEST(ProjectFolder, WhatLiesInABackupFolder) {
    TempFolder dir;
    dir.write("P/_Backup/P.vbp", "Type=Exe\r\n");
    dir.write("P/P.vbp", "Type=Exe\r\n");
    dir.write("Q/_backup/Q.vbp", "Type=Exe\r\n");
    const auto text = [](const fs::path& path) {
        const std::u8string bytes = path.u8string();
        return std::string(bytes.begin(), bytes.end());
    };
    const auto native = [&](const std::string& relative) {
        return text(dir.path() / fs::path(std::u8string(relative.begin(), relative.end())));
    };
    // The answer names the folder with the system's own separators.
    const auto normal = [&](const std::string& relative) {
        return text(fs::path(native(relative)).lexically_normal());
    };
    const std::string backup = normal("P/_Backup");
    EXPECT_EQ(BackupFolderAround(native("P/_Backup")), backup);
    EXPECT_EQ(BackupFolderAround(native("P/_Backup/P.vbp")), backup);
    EXPECT_EQ(BackupFolderAround(native("P/_Backup/../_Backup/P.vbp")), backup);
    EXPECT_EQ(BackupFolderAround(native("Q/_backup/Q.vbp")), normal("Q/_backup"));
    EXPECT_EQ(BackupFolderAround(native("P/P.vbp")), "");
    EXPECT_EQ(BackupFolderAround(native("P/_Backup/../P.vbp")), "");
    EXPECT_EQ(BackupFolderAround(native("P/_Backupx/P.vbp")), "");
#ifndef _WIN32
    fs::create_directory_symlink(dir.path() / "P" / "_Backup", dir.path() / "Kopien");
    EXPECT_EQ(BackupFolderAround(native("Kopien")), backup);
    EXPECT_EQ(BackupFolderAround(native("Kopien/P.vbp")), backup);
#endif
    for (const char* name : {"_Backup", "_BACKUP", "_backup", "_bAcKuP"}) EXPECT_TRUE(IsBackupFolderName(name));
    for (const char* name : {"Backup", "_Backup2", "_Sicherung", ""}) EXPECT_FALSE(IsBackupFolderName(name));
}

TEST(ProjectFolder, WildcardsMatchEachComponentInAnyCase) {
    TempFolder dir;
    for (const char* file :
         {"Quellen/Kasse/Kasse.vbg", "Quellen/Lager/lager.VBG", "Quellen/Lager/Lager.vbp", "Quellen/Notiz.vbg",
          "Quellen/.versteckt/v.vbg", "Andere/a.vbp", "Quellen/ärger/Форма.vbp"})
        dir.write(file, "x");
    const std::string root = dir.internal("");
    const struct {
        std::string pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"Quellen\\*\\*.vbg", {"Quellen\\Kasse\\Kasse.vbg", "Quellen\\Lager\\lager.VBG"}},
        {"Quellen\\Lager\\*.vb?", {"Quellen\\Lager\\lager.VBG", "Quellen\\Lager\\Lager.vbp"}},
        {"Quellen\\*\\*.VBG", {"Quellen\\Kasse\\Kasse.vbg", "Quellen\\Lager\\lager.VBG"}},
        {"*\\*.vbp", {"Andere\\a.vbp"}},
        {"Quellen\\K*e\\K?sse.vbg", {"Quellen\\Kasse\\Kasse.vbg"}},
        // Every letter in any case, and "?" for one character however many bytes it takes.
        {"Quellen\\ÄRGE?\\ФОРМ?.VB*", {"Quellen\\ärger\\Форма.vbp"}},
        {"Quellen\\?rger\\*.vbp", {"Quellen\\ärger\\Форма.vbp"}},
        {"Quellen\\ärger\\?????.vbp", {"Quellen\\ärger\\Форма.vbp"}},
        {"Quellen\\*.txt", {}},
        {"Fehlt\\*.vbp", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_TRUE(HasWildcards(c.pattern));
        std::vector<std::string> expected;
        for (const auto& e : c.expected) expected.push_back(root + e);
        EXPECT_EQ(ExpandWildcards(root + c.pattern), expected);
    }
    EXPECT_FALSE(HasWildcards("Quellen\\Kasse.vbg"));
}

}  // namespace
}  // namespace tulvex
