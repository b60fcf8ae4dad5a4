// The console tool on Windows, in process, at a project path of more than 300
// characters, on Windows as it is without the long-path opt-in (the limit
// that Wine does not show is put back, support/windows_limits.h): a run with
// backups, its record, and --restore give what they give at a short path.
#include <gtest/gtest.h>

#include "platform/windows_api.h"

#include <map>
#include <string>
#include <vector>

#include "cli/upgrade_tool.h"
#include "conversion/run_record.h"
#include "platform/paths.h"
#include "platform/wide_text.h"
#include "support/temp_folder.h"
#include "support/windows_limits.h"
#include "support/windows_tree.h"

namespace tulvex {
namespace {

using test::TempFolder;

const std::map<std::string, std::string> kFiles = {
    {"Kasse.vbp",
     "Type=Exe\r\nReference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\tulvex.dll#"
     "Tulvex 1.0\r\nForm=frmMain.frm\r\nModule=Menu; Module\\Menu.bas\r\n"},
    {"frmMain.frm",
     "VERSION 5.00\r\nBegin VB.Form frmMain\r\nEnd\r\nAttribute VB_Name = \"frmMain\"\r\n"
     "Private Sub Form_Load()\r\n    Tulvex.Init Me\r\nEnd Sub\r\n"},
    {"Module/Menu.bas", "Attribute VB_Name = \"Menu\"\r\nSub Show()\r\n    TULVEX.PopUp 1\r\nEnd Sub\r\n"},
};

struct Outcome {
    int runStatus = -1;
    int restoreStatus = -1;
    std::map<std::string, std::string> afterRun;
    std::map<std::string, std::string> afterRestore;
    int refused = 0;
    std::wstring firstRefused;
};

// Runs the tool over the project written into `relative` below `dir`, then
// restores it; `limited`: on Windows without the long-path opt-in.
Outcome RunAndRestore(const TempFolder& dir, const std::string& relative, bool limited) {
    for (const auto& [name, bytes] : kFiles) dir.write(relative + name, bytes);
    const std::string project = dir.internal(relative + "Kasse.vbp");
    Outcome outcome;
    const auto step = [&](const std::vector<std::string>& args) {
        if (!limited) return cli::RunUpgradeTool(args);
        test::ClassicPathLimit limit;
        const int status = cli::RunUpgradeTool(args);
        if (outcome.refused == 0) outcome.firstRefused = limit.firstRefused();
        outcome.refused += limit.refused();
        return status;
    };
    outcome.runStatus = step({"--all", "--quiet", project});
    outcome.afterRun = test::FilesBelow(dir.internal(relative));
    outcome.restoreStatus = step({"--restore", "--quiet", project});
    outcome.afterRestore = test::FilesBelow(dir.internal(relative));
    return outcome;
}

// The system reads the manifest as the program starts; this test program
// carries the console tool's own.
TEST(ConsoleToolLongPathWin32, TheManifestTakesLongPaths) {
    wchar_t value[32] = {};
    SIZE_T size = 0;
    ASSERT_TRUE(::QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                       L"longPathAware", value, 32, &size));
    EXPECT_STREQ(value, L"true");
}

TEST(ConsoleToolLongPathWin32, RunRecordAndRestoreBeyondTheLimit) {
    TempFolder shortDir;
    const Outcome expected = RunAndRestore(shortDir, "", false);
    ASSERT_EQ(expected.runStatus, 0);
    ASSERT_EQ(expected.restoreStatus, 0);
    const std::string record = "_Backup\\" + NameOf(RunRecord::PathFor("X:\\Kasse.vbp", "X:\\"));
    ASSERT_EQ(expected.afterRun.count(record), 1u) << record;
    ASSERT_NE(expected.afterRun.at("frmMain.frm"), kFiles.at("frmMain.frm"));

    TempFolder dir;
    std::string relative;
    for (int i = 1; dir.internal(relative).size() <= 300; ++i)
        relative += "Ablage " + std::to_string(i) + " der Kasse\\";
    ASSERT_GT(dir.internal(relative + "Kasse.vbp").size(), 300u);
    const test::FolderTreeRemover remover(dir.internal(relative.substr(0, relative.find('\\'))));
    const Outcome outcome = RunAndRestore(dir, relative, true);
    EXPECT_EQ(outcome.refused, 0) << WideToUtf8(outcome.firstRefused);
    EXPECT_EQ(outcome.runStatus, 0);
    EXPECT_EQ(outcome.restoreStatus, 0);
    EXPECT_EQ(outcome.afterRun, expected.afterRun);
    EXPECT_EQ(outcome.afterRestore, expected.afterRestore);
    for (const auto& [name, bytes] : kFiles) {
        std::string native = name;
        for (char& c : native)
            if (c == '/') c = '\\';
        EXPECT_EQ(outcome.afterRestore.at(native), bytes) << name;
    }
}

}  // namespace
}  // namespace tulvex
