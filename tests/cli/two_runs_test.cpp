// Two runs of the built tulvex-upgrade at the same time, on two projects that
// share a folder of members and on one project twice. The race is made
// deterministic by the test seam: the first run is held at a chosen file
// operation while the others run.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kReference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";
const std::string kBusy =
    "Das Projekt wird gerade von einem anderen Vorgang umgestellt.\nBitte warten Sie, bis dieser beendet ist.\n";
const std::string kUserFile = "a file of the user's\r\n";

std::string Member(const std::string& name, const std::string& call) {
    return "Attribute VB_Name = \"" + name + "\"\r\nSub " + name + "(): " + call + " 1: End Sub\r\n";
}

struct SharedMember {
    const char* file;  // below Common
    std::string before;
    std::string after;
};

const std::vector<SharedMember>& SharedMembers() {
    static const std::vector<SharedMember> members = {
        {"A.bas", Member("A", "Tulvex.PopUp"), Member("A", "Tulvex2.PopUp")},
        {"B.bas", Member("B", "TULVEX.INIT"), Member("B", "Tulvex2.Init")},
        {"S.bas", Member("S", "tulvex.version"), Member("S", "Tulvex2.Version")},
    };
    return members;
}

// P1 lists Common\A.bas, Common\S.bas and its own F1.frm; P2 lists
// Common\B.bas and Common\S.bas. "Link" is P1 under another name. Common
// holds a user's file named like the rewriter's old temporary file.
class TwoRuns {
public:
    TwoRuns() {
        m_dir.write("P1/P1.vbp", "Type=Exe\r\n" + kReference +
                                     "Module=A; ..\\Common\\A.bas\r\nModule=S; ..\\Common\\S.bas\r\nForm=F1.frm\r\n");
        m_dir.write("P1/F1.frm", Member("F1", "Tulvex.Init"));
        m_dir.write("P2/P2.vbp",
                    "Type=Exe\r\n" + kReference + "Module=B; ..\\Common\\B.bas\r\nModule=S; ..\\Common\\S.bas\r\n");
        for (const auto& m : SharedMembers()) m_dir.write(std::string("Common/") + m.file, m.before);
        m_dir.write("Common/~form.tmp", kUserFile);
        fs::create_directory_symlink("P1", m_dir.path() / "Link");
    }

    std::string project(const char* relative) const { return (m_dir.path() / relative).string(); }
    fs::path holdFile() const { return m_dir.path() / "held"; }
    const TempFolder& dir() const { return m_dir; }

    // Temporary files of any run below the folder.
    std::vector<fs::path> temporaries(const std::string& relative = {}) const {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(m_dir.path() / relative))
            if (IsTemporaryName(e.path().filename().string())) found.push_back(e.path());
        return found;
    }

    // Every shared member converted, its copy the original, the user's file untouched.
    void expectAllConverted() const {
        for (const auto& m : SharedMembers()) {
            SCOPED_TRACE(m.file);
            EXPECT_EQ(m_dir.read(std::string("Common/") + m.file), m.after);
            EXPECT_EQ(m_dir.read(std::string("Common/_Backup/") + m.file), m.before);
        }
        EXPECT_EQ(m_dir.read("P1/F1.frm"), Member("F1", "Tulvex2.Init"));
        EXPECT_EQ(m_dir.read("Common/~form.tmp"), kUserFile);
        EXPECT_EQ(temporaries(), std::vector<fs::path>{});
    }

private:
    TempFolder m_dir;
};

bool HoldsATemporaryOf(const TwoRuns& runs, const std::string& member) {
    for (const auto& file : runs.temporaries("Common")) {
        if (file.parent_path().filename() == "Common" && file.filename().string().ends_with("-" + member)) return true;
    }
    return false;
}

// The first file operation of a run on P1 at which it is in the middle of
// rewriting Common\A.bas: its temporary file is there, the member still old.
std::uint64_t OperationInsideTheSharedMember() {
    for (std::uint64_t n = 1; n < 500; ++n) {
        TwoRuns runs;
        StartedTool tool({"--all", runs.project("P1/P1.vbp")},
                         {{}, std::nullopt, ToolOutput::Captured, HoldAtOperation(n, runs.holdFile())});
        if (!WaitUntilHeld(tool, runs.holdFile())) return 0;  // ran to its end without ever getting there
        if (HoldsATemporaryOf(runs, "A.bas") && runs.dir().read("Common/A.bas") == SharedMembers()[0].before) return n;
    }
    return 0;
}

TEST(TwoRunsTest, RunsOnProjectsSharingMembersKeepTheirFilesApart) {
    const std::uint64_t n = OperationInsideTheSharedMember();
    ASSERT_GT(n, 0u) << "the run never wrote a temporary file for the shared member";

    TwoRuns runs;
    StartedTool first({"--all", runs.project("P1/P1.vbp")},
                      {{}, std::nullopt, ToolOutput::Captured, HoldAtOperation(n, runs.holdFile())});
    ASSERT_TRUE(WaitUntilHeld(first, runs.holdFile()));

    // The same project, under any name, is refused at once and left alone.
    const Tree before = Snapshot(runs.dir().path());
    for (const char* same : {"P1/P1.vbp", "Link/P1.vbp", "P2/../P1/P1.vbp"}) {
        SCOPED_TRACE(same);
        // Told to overwrite backups, so that nothing but the lock can stop it.
        const ToolRun again = RunTool({"--all", "--overwrite-backups", runs.project(same)});
        EXPECT_EQ(again.status, 1);
        EXPECT_EQ(again.out, "");
        EXPECT_EQ(again.err, kBusy);
        EXPECT_EQ(TreeDifference(before, Snapshot(runs.dir().path())), "");
    }

    // Another project sharing the folder converts its members meanwhile.
    const ToolRun second = RunTool({"--all", runs.project("P2/P2.vbp")});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(runs.dir().read("Common/B.bas"), SharedMembers()[1].after);
    EXPECT_TRUE(HoldsATemporaryOf(runs, "A.bas")) << "the held run's temporary file was taken away";

    fs::remove(runs.holdFile());
    const ToolRun held = first.wait();
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(held.err, "");
    runs.expectAllConverted();
}

TEST(TwoRunsTest, AKilledRunLeavesNoLockAndItsLeftoversGo) {
    const std::uint64_t n = OperationInsideTheSharedMember();
    ASSERT_GT(n, 0u) << "the run never wrote a temporary file for the shared member";

    TwoRuns runs;
    const ToolRun killed =
        RunTool({"--all", runs.project("P1/P1.vbp")},
                {{}, std::nullopt, ToolOutput::Captured, {"TULVEX_KILL_AT_OPERATION=" + std::to_string(n)}});
    ASSERT_EQ(killed.signal, SIGKILL);
    ASSERT_TRUE(HoldsATemporaryOf(runs, "A.bas"));
    EXPECT_EQ(runs.dir().read("Common/A.bas"), SharedMembers()[0].before);

    // The next run that works in the folder removes what the dead run left.
    const ToolRun other = RunTool({"--all", runs.project("P2/P2.vbp")});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(runs.temporaries("Common"), std::vector<fs::path>{});

    // The killed run's project is free again.
    const ToolRun again = RunTool({"--all", "--overwrite-backups", runs.project("P1/P1.vbp")});
    EXPECT_EQ(again.status, 0) << again.err;
    runs.expectAllConverted();
}

}  // namespace
}  // namespace tulvex::test
