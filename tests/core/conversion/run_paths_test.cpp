// Where a run puts its copies and its record, and how it finds a member's
// file from the entry's text.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/restore_run.h"
#include "platform/name_case.h"
#include "platform/file_system.h"
#include "preview/overlay_file_system.h"
#include "support/fake_windows.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

const std::string kOldReference =
    "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\tulvex.dll#Tulvex 1.0";
const std::string kOld = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex.PopUp 1: End Sub\r\n";
const std::string kNew = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex2.PopUp 1: End Sub\r\n";

std::string ProjectText(const std::vector<std::string>& entries) {
    std::string text = "Type=Exe\r\n" + kOldReference + "\r\n";
    for (const auto& entry : entries) text += "Form=" + entry + "\r\n";
    return text;
}

#ifndef _WIN32
// Every file below the folder with its bytes, links as their targets' text.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_symlink())
            files[relative] = "-> " + fs::read_symlink(it->path()).generic_string();
        else if (it->is_regular_file())
            files[relative] = test::ReadBytes(it->path());
        else if (it->is_directory())
            files[relative + "/"] = "";
        else
            files[relative] = "(other)";
    }
    return files;
}

// A "_Backup" folder that is no folder of its own (a link to another folder,
// a file or a pipe under its name), the project's or a member's own, stops
// the run before it changes anything, in a real run and in the view a dry
// run and --check work on alike: through a link the copies and the record
// would land elsewhere, where a restore refuses them. The error names the
// folder as the run names it.
TEST(RunPaths, ABackupFolderThatIsNoFolderOfItsOwnStopsTheRunBeforeAnyChange) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> setUp;
    };
    const Case cases[] = {
        {"the project's own is a link to a folder elsewhere",
         [](const TempFolder& dir) { fs::create_directory_symlink("../Elsewhere", dir.path() / "Demo" / "_Backup"); }},
        {"the project's own is a link to nothing",
         [](const TempFolder& dir) { fs::create_directory_symlink("../Nowhere", dir.path() / "Demo" / "_Backup"); }},
        {"a file holds the project's folder's name",
         [](const TempFolder& dir) { dir.write("Demo/_Backup", "mine\r\n"); }},
        {"a named pipe holds it",
         [](const TempFolder& dir) { ASSERT_EQ(::mkfifo((dir.path() / "Demo" / "_Backup").c_str(), 0644), 0); }},
        {"a member's own is a link to a folder elsewhere",
         [](const TempFolder& dir) {
             fs::create_directory_symlink("../../Elsewhere", dir.path() / "Demo" / "Sub" / "_Backup");
         }},
    };
    for (const bool dryRun : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dryRun ? ", dry run" : ""));
            TempFolder dir;
            dir.write("Demo/Demo.vbp", ProjectText({"a.frm", "Sub\\b.frm"}));
            dir.write("Demo/a.frm", kOld);
            dir.write("Demo/Sub/b.frm", kOld);
            fs::create_directory(dir.path() / "Elsewhere");
            c.setUp(dir);
            const auto before = Snapshot(dir.path());
            FakeWindows w;
            w.setProjectPath(dir.internal("Demo\\Demo.vbp"));
            w.setProjectFolder(dir.internal("Demo\\"));
            w.addEntry("a.frm", true);
            w.addEntry("Sub\\b.frm", true);
            w.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: _Backup", MsgAnswer::Ok);
            std::optional<OverlayFileSystem> view;
            std::optional<ScopedFileSystem> scope;
            if (dryRun) scope.emplace(view.emplace(RealFiles()));
            EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
            EXPECT_EQ(w.pendingAnswers(), 0u);
            if (view) {
                EXPECT_TRUE(view->changedFiles().empty());
            }
            EXPECT_EQ(Snapshot(dir.path()), before);
        }
    }
}
#endif

// An entry may separate its folders with a slash, as Windows (and so VB6)
// reads it: the run finds the file in that folder, converts it, keeps its
// copy in that folder's own "_Backup" and records it, a dry run predicts
// exactly that, and a restore puts the original back.
TEST(RunPaths, AnEntryWithSlashesIsFoundConvertedAndRestored) {
    const struct {
        const char* entry;
        const char* file;  // below the project folder
        const char* copy;
    } cases[] = {
        {"Sub/b.frm", "Sub/b.frm", "Sub/_Backup/b.frm"},
        {"Sub/Deeper\\c.frm", "Sub/Deeper/c.frm", "Sub/Deeper/_Backup/c.frm"},
        {"Sub\\Deeper/c.frm", "Sub/Deeper/c.frm", "Sub/Deeper/_Backup/c.frm"},
        {"./Sub/b.frm", "Sub/b.frm", "Sub/_Backup/b.frm"},
        {"sub/B.FRM", "Sub/b.frm", "Sub/_Backup/B.FRM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TempFolder dir;
        const std::string project = ProjectText({"a.frm", c.entry});
        dir.write("Demo.vbp", project);
        dir.write("a.frm", kOld);
        dir.write(c.file, kOld);
        const auto pointAt = [&](FakeWindows& w) {
            w.setProjectPath(dir.internal("Demo.vbp"));
            w.setProjectFolder(dir.internal());
            w.addEntry("a.frm", true);
            w.addEntry(c.entry, true);
        };
        {
            // What a dry run (and --check) sees.
            FakeWindows w;
            pointAt(w);
            w.expectMessage(MsgAnswer::Ok);
            OverlayFileSystem view(RealFiles());
            {
                ScopedFileSystem scope(view);
                EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
            }
            // Windows names a file as it was first met (here, maybe as the
            // entry spells it), in whatever letter case.
            const auto key = [](const std::string& path) {
#ifdef _WIN32
                return FoldedName(path);
#else
                return path;
#endif
            };
            std::set<std::string> changed;
            for (const auto& change : view.changedFiles())
                changed.insert(key(fs::relative(change.path, dir.path()).generic_string()));
            EXPECT_TRUE(changed.contains(key(c.file))) << testing::PrintToString(changed);
            EXPECT_EQ(dir.read(c.file), kOld);
        }
        FakeWindows w;
        pointAt(w);
        w.expectMessage(MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
        EXPECT_EQ(dir.read(c.file), kNew);
        EXPECT_EQ(dir.read(c.copy), kOld);
        const std::string record = dir.read("_Backup/.~tvx-protokoll-Demo.vbp.txt");
        EXPECT_NE(record.find(std::string("\t") + c.entry + "\t"), std::string::npos) << record;

        FakeWindows back;
        back.setProjectPath(dir.internal("Demo.vbp"));
        back.setProjectFolder(dir.internal());
        back.expectMessage(MsgAnswer::Ok);
        EXPECT_EQ(RunRestore(back, {}).ending, RestoreEnding::Completed);
        EXPECT_EQ(dir.read(c.file), kOld);
        EXPECT_EQ(dir.read("a.frm"), kOld);
        EXPECT_EQ(dir.read("Demo.vbp"), project);
    }
}

}  // namespace
}  // namespace tulvex
