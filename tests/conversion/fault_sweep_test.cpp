// Whatever file operation fails, and however, a conversion run loses nothing:
// each member and the project file is its old content or its whole new
// content, every backup copy equals the original, the failure is reported,
// and a second run completes the work.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "conversion/abort_requested.h"
#include "conversion/conversion_run.h"
#include "platform/fault_injection.h"
#include "platform/run_error.h"
#include "support/recording_picture_box.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// WriteFixture puts this line into the project file and later searches for exactly this text to
// swap in the new reference, so both uses must share the one constant.
const std::string kOldReference = "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\tulvex.dll#Tulvex 1.0";
const std::string kNewReference =
    "Reference=*\\G{5B8E1D27-3C94-4A6F-9D02-E7A15C68B3F0}#1.0#0#C:\\Windows\\System32\\Tulvex2.dll#Kornmark Tulvex 2.0";

// Filled by position in Fixture and BigMember, so the order of the fields matters. A member whose
// original equals its converted text is one the run has nothing to change in.
struct Member {
    std::string entry;     // as listed
    std::string relative;  // below the project folder, native separators
    std::string original;
    std::string converted;
    // The only member that sets this has equal original and converted texts, so a run can complete
    // although the file is write-protected.
    bool readOnly = false;
};

// Joins lines with CR LF. Without the final line end, {"a", "b"} gives "a\r\nb"; an empty list
// gives an empty text either way.
std::string Lines(const std::vector<std::string>& lines, bool finalLineEnd = true) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || finalLineEnd) text += "\r\n";
    }
    return text;
}

// A member larger than the file layer's 64 KiB read block, old names here and there.
Member BigMember() {
    std::vector<std::string> before{"VERSION 5.00", "Begin VB.Form Big", "End", "Attribute VB_Name = \"Big\""};
    std::vector<std::string> after = before;
    // Of the 4000 lines, the 2850 padding lines with a four-digit number take 28 bytes each with
    // their line end. That is 79,800 bytes, already past the 65,536 of one block.
    for (int i = 0; i < 4000; ++i) {
        // True for 0, 20, 40 up to 3980, so 200 calls with the old name are spread over the whole
        // text, on both sides of a block border.
        const bool named = i % 20 == 0;
        before.push_back(named ? "    TULVEX.PopUp " + std::to_string(i) : "    x = x + " + std::to_string(i) + " ' padding");
        // before.back() is the line pushed just above, so padding lines are identical in both
        // texts. The two pushes must stay in this order.
        after.push_back(named ? "    Tulvex2.PopUp " + std::to_string(i) : before.back());
    }
    return {"Sub\\big.frm", "Sub/big.frm", Lines(before), Lines(after)};
}

// The members differ in what could go wrong: an old name in the designer part that must stay, a
// subfolder, a file with nothing to change, one without a final line end, one larger than a block
// and one that is read-only.
std::vector<Member> Fixture() {
    return {
        {"a.frm", "a.frm",
         Lines({"VERSION 5.00", "Begin VB.Form A", "  Caption = \"Tulvex.Init\"", "End", "Attribute VB_Name = \"A\"",
                "Sub Go(): tulvex.init: Tulvex.Version: End Sub"}),
         Lines({"VERSION 5.00", "Begin VB.Form A", "  Caption = \"Tulvex.Init\"", "End", "Attribute VB_Name = \"A\"",
                "Sub Go(): Tulvex2.Init: Tulvex2.Version: End Sub"})},
        {"Sub\\b.bas", "Sub/b.bas", Lines({"Attribute VB_Name = \"B\"", "Dim s As Tulvex.TulvexMenuStyle"}),
         Lines({"Attribute VB_Name = \"B\"", "Dim s As Tulvex2.TulvexMenuStyle"})},
        {"clean.cls", "clean.cls", Lines({"Attribute VB_Name = \"Clean\"", "Private x As Long"}),
         Lines({"Attribute VB_Name = \"Clean\"", "Private x As Long"})},
        {"noend.bas", "noend.bas", Lines({"Attribute VB_Name = \"NoEnd\"", "Tulvex.PopUp 1"}, false),
         Lines({"Attribute VB_Name = \"NoEnd\"", "Tulvex2.PopUp 1"})},
        BigMember(),
        {"readonly.bas", "readonly.bas", Lines({"Attribute VB_Name = \"RO\"", "Const Z = 1"}),
         Lines({"Attribute VB_Name = \"RO\"", "Const Z = 1"}), true},
    };
}

// The windows of a sweep: every entry ticked, backups as chosen, every
// question answered so that the run goes on, and a note of any error shown.
class SweepWindows final : public ConversionWindows {
public:
    // Keeps references to the folder and the members, so both must outlive this object.
    SweepWindows(const TempFolder& dir, const std::vector<Member>& members, bool backups)
        : m_dir(dir), m_members(members), m_backups(backups) {}

    // Set once and not cleared again, which is why each run gets a windows object of its own.
    bool errorShown = false;

    int entryCount() override { return static_cast<int>(m_members.size()); }
    int tickedCount() override { return entryCount(); }
    bool isTicked(int) override { return true; }
    std::string entryText(int i) override { return m_members[static_cast<std::size_t>(i)].entry; }
    bool backupChecked() override { return m_backups; }
    void setBackupChecked(bool on) override { m_backups = on; }
    std::string projectPath() override { return m_dir.internal("Demo.vbp"); }
    std::string projectFolder() override { return m_dir.internal(); }
    void setMainEnabled(bool) override {}
    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        // rfind with position 0 matches only at the start of the text, so a message that merely
        // contains the word does not count as an error.
        if (request.text.rfind("Fehler: ", 0) == 0) errorShown = true;
        switch (request.buttons) {
        case MsgButtons::YesNoCancel: return MsgAnswer::No;  // the backup prompt: keep the choice
        case MsgButtons::YesNo: return MsgAnswer::Yes;       // existing backups: go on
        default: return MsgAnswer::Ok;
        }
    }
    void loadProgress() override {}
    void showProgress() override {}
    void unloadProgress() override {}
    void setCountCaption(const std::string&) override {}
    void setFileCaption(const std::string&) override {}
    PictureBox& fileBar() override { return m_fileBar; }
    PictureBox& overallBar() override { return m_overallBar; }
    std::string progressTag() override { return "100"; }
    // Called again and again during a run, so the file bar's recorded drawings are dropped here
    // instead of piling up over the big member's 4000 lines.
    void pumpEvents(PumpPoint) override { m_fileBar.forgetDrawings(); }

private:
    const TempFolder& m_dir;
    const std::vector<Member>& m_members;
    bool m_backups;
    test::RecordingPictureBox m_fileBar;
    test::RecordingPictureBox m_overallBar;
};

struct Project {
    std::string original;
    std::string converted;
};

// Returns the project text as written and as a completed run with every entry ticked must leave
// it.
Project WriteFixture(const TempFolder& dir, const std::vector<Member>& members) {
    std::string text = "Type=Exe\r\n" + kOldReference + "\r\n";
    for (const auto& m : members) text += "Form=" + m.entry + "\r\n";
    dir.write("Demo.vbp", text);
    for (const auto& m : members) {
        const auto file = dir.write(m.relative, m.original);
        if (m.readOnly) test::MakeReadOnly(file);
    }
    std::string converted = text;
    converted.replace(converted.find(kOldReference), kOldReference.size(), kNewReference);
    // The converted project file ends with one more line end than the original, so it closes with
    // an empty line.
    return {text, converted + "\r\n"};
}

std::vector<fs::path> TemporaryFilesBelow(const fs::path& root) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().rfind(".~tvx-", 0) == 0) found.push_back(e.path());
    return found;
}

// The test can leave early through an ASSERT or the return in its loop; the destructor then keeps
// an armed fault from reaching later tests.
struct DisarmAfter {
    ~DisarmAfter() { fault::Disarm(); }
};

// Measures how many file operations a run without faults makes; the sweep uses that as its upper
// bound.
std::uint64_t OperationsOfACleanRun(const std::vector<Member>& members, bool backups) {
    TempFolder dir(test::RamBackedBase());
    WriteFixture(dir, members);
    SweepWindows windows(dir, members, backups);
    // Comes after the fixture is written, so that only the run's own operations are counted.
    fault::ResetCount();
    const RunResult result = RunConversion(windows);
    const std::uint64_t operations = fault::OperationCount();
    EXPECT_EQ(result.ending, RunEnding::Completed);
    EXPECT_FALSE(windows.errorShown);
    return operations;
}

// Each operation is made to fail with three errors, once and persistently, so 40 operations would
// mean 240 faulted runs for one backup setting. Every one starts from a fresh folder.
TEST(FaultSweep, NothingIsLostWhereverAFileOperationFails) {
    const std::vector<Member> members = Fixture();
    DisarmAfter guard;
    std::uint64_t runs = 0;
    for (bool backups : {true, false}) {
        // Counted for each setting, since a run with backups does other file work than one
        // without.
        const std::uint64_t operations = OperationsOfACleanRun(members, backups);
        // With a count of zero the loop below would not run at all and the test would pass without
        // checking anything.
        ASSERT_GT(operations, 30u);
        for (int error : {err::DiskFull, err::DeviceIo, err::PermissionDenied}) {
            for (bool persistent : {false, true}) {
                for (std::uint64_t n = 1; n <= operations; ++n) {
                    SCOPED_TRACE("backups " + std::to_string(backups) + ", error " + std::to_string(error) +
                                 (persistent ? ", persistent" : ", once") + ", operation " + std::to_string(n));
                    TempFolder dir(test::RamBackedBase());
                    const Project project = WriteFixture(dir, members);

                    SweepWindows faulted(dir, members, backups);
                    // Armed only after the fixture is on disk, so the fault falls into the run and
                    // not into its preparation.
                    fault::Arm(n, error, persistent);
                    const RunResult result = RunConversion(faulted);
                    // A persistent fault left armed would also hit the second run, which has to
                    // succeed.
                    fault::Disarm();
                    ++runs;

                    // The failure was reported, unless it hit a question whose
                    // errors only make it answer "no" and the run went through.
                    EXPECT_TRUE(faulted.errorShown || result.ending == RunEnding::Completed);
                    const std::string projectNow = dir.read("Demo.vbp");
                    EXPECT_TRUE(projectNow == project.original || projectNow == project.converted);
                    for (const auto& m : members) {
                        ASSERT_TRUE(dir.exists(m.relative)) << m.relative << " is missing";
                        const std::string now = dir.read(m.relative);
                        EXPECT_TRUE(now == m.original || now == m.converted) << m.relative << " is partial or mixed";
                        // The copy lies in a _Backup folder beside the member: Sub/big.frm has
                        // Sub/_Backup/big.frm.
                        const fs::path copy = (dir.path() / m.relative).parent_path() / "_Backup" /
                                              fs::path(m.relative).filename();
                        // A missing copy is allowed here, as the run may have stopped before
                        // making it; one that exists must be complete.
                        if (fs::exists(copy)) {
                            EXPECT_EQ(test::ReadBytes(copy), m.original) << copy;
                        }
                    }
                    if (fs::exists(dir.path() / "_Backup" / "Demo.vbp")) {
                        EXPECT_EQ(dir.read("_Backup/Demo.vbp"), project.original);
                    }

                    // A second run without faults completes the conversion.
                    SweepWindows clean(dir, members, backups);
                    EXPECT_EQ(RunConversion(clean).ending, RunEnding::Completed);
                    EXPECT_FALSE(clean.errorShown);
                    EXPECT_EQ(dir.read("Demo.vbp"), project.converted);
                    for (const auto& m : members) {
                        EXPECT_EQ(dir.read(m.relative), m.converted) << m.relative;
                        const fs::path copy = (dir.path() / m.relative).parent_path() / "_Backup" /
                                              fs::path(m.relative).filename();
                        // Only members that needed a change must have a copy, so clean.cls and
                        // readonly.bas are left out.
                        if (backups && m.original != m.converted) {
                            ASSERT_TRUE(fs::exists(copy)) << copy;
                            // Still the original after two runs: the second must not replace a
                            // copy with a member the first had already converted.
                            EXPECT_EQ(test::ReadBytes(copy), m.original) << copy;
                        }
                        EXPECT_FALSE(fs::exists((dir.path() / m.relative).parent_path() / "~form.tmp"));
                    }
                    EXPECT_EQ(TemporaryFilesBelow(dir.path()), std::vector<fs::path>{});
                    // Ends the sweep at the first failing combination, which the trace names,
                    // instead of repeating the same failure for hundreds of runs.
                    if (HasFatalFailure() || HasFailure()) return;
                }
            }
        }
    }
    RecordProperty("faulted_runs", std::to_string(runs));
    std::cout << "[ sweep    ] " << runs << " faulted runs\n";
}

}  // namespace
}  // namespace tulvex
