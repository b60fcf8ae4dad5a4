#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/convert_file.h"
#include "conversion/project_scan.h"
#include "conversion/scan_texts.h"
#include "member_text.h"
#include "project/list_order.h"
#include "platform/paths.h"
#include "project/project_reader.h"
#include "support/corpus.h"
#include "support/fake_windows.h"
#include "support/line_oracle.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"
#include "wizard/entry_mark.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

const std::string& kOldReference = test::kOldReferenceLine;

// A form with an old name in its designer part, and in its code part every
// kind of finding: plain old names, one inside a longer identifier on either
// side, a name the run does not know, and a second entry on the same line.
const std::string kForm =
    "VERSION 5.00\r\n"
    "Begin VB.Form frmA\r\n"
    "   Caption = \"Tulvex.PopUp\"\r\n"
    "End\r\n"
    "Attribute VB_Name = \"frmA\"\r\n"
    "Sub A()\r\n"
    "    TULVEX.init: tulvex.Version = 2\r\n"
    "    objTulvex.PopUp 1\r\n"
    "    Tulvex.PopUpEx\r\n"
    "    Tulvex.Hide ' Tulvex.TulvexMenuStyle\r\n"
    "End Sub\r\n";

struct Fixture {
    TempFolder dir;
    std::string project;

    Fixture() {
        dir.write("A.frm", kForm);
        dir.write("Sub/LfOnly.bas", "Attribute VB_Name = \"LfOnly\"\nSub B()\nEnd Sub\n");
        dir.write("Sub/LfNamed.bas", "Attribute VB_Name = \"LfNamed\"\nTulvex.Init\n");
        test::MakeReadOnly(dir.write("Locked.bas", "Attribute VB_Name = \"Locked\"\r\nTulvex.Init\r\n"));
        fs::create_directories(dir.path() / "Folder.bas");
        dir.write("P.vbp", "Type=Exe\r\n" + kOldReference + "\r\nForm=A.frm\r\n");
        project = dir.internal("P.vbp");
    }
};

std::vector<std::pair<WarningKind, std::int32_t>> Kinds(const MemberScan& scan) {
    std::vector<std::pair<WarningKind, std::int32_t>> kinds;
    for (const auto& w : scan.warnings) kinds.emplace_back(w.kind, w.line);
    return kinds;
}

TEST(ProjectScan, FindsTheOldNamesAndWarnsAboutWhatTheRunLeavesOrBreaks) {
    Fixture f;
    const ProjectScan scan = ScanProject(f.project, {"a.FRM"});
    ASSERT_EQ(scan.members.size(), 1u);
    const MemberScan& member = scan.members[0];
    EXPECT_EQ(member.state, MemberState::Found) << "found ignoring letter case, as the run finds it";
    std::vector<std::tuple<std::int32_t, std::size_t, std::string>> names;
    for (const auto& n : member.oldNames) names.emplace_back(n.line, n.entry, n.written);
    const std::vector<std::tuple<std::int32_t, std::size_t, std::string>> expected{{7, 1, "TULVEX.init"},
                                                                                   {7, 2, "tulvex.Version"},
                                                                                   {8, 0, "Tulvex.PopUp"},
                                                                                   {9, 0, "Tulvex.PopUp"},
                                                                                   {10, 3, "Tulvex.TulvexMenuStyle"}};
    EXPECT_EQ(names, expected);
    const std::vector<std::pair<WarningKind, std::int32_t>> warnings{{WarningKind::DesignerPart, 3},
                                                                     {WarningKind::InsideIdentifier, 8},
                                                                     {WarningKind::InsideIdentifier, 9},
                                                                     {WarningKind::UnknownName, 10}};
    EXPECT_EQ(Kinds(member), warnings);
    EXPECT_EQ(member.warnings[1].written, "objTulvex.PopUp");
    EXPECT_EQ(member.warnings[2].written, "Tulvex.PopUpEx");
    EXPECT_EQ(member.warnings[3].written, "Tulvex.Hide");
    EXPECT_EQ(EntryMarkOf(member).text, "5");
    EXPECT_TRUE(scan.warnings.empty()) << "the project has an old reference";
}

// Where old names are glued to one another, the renamer searches each name
// in the line as the names before it left it; what the scan quotes is text of
// the line as it stands in the file.
TEST(ProjectScan, FindingsQuoteTheLineAsItStandsInTheFile) {
    const struct {
        std::string code;
        std::vector<std::string> oldNames;
        std::vector<std::pair<WarningKind, std::string>> warnings;
    } cases[] = {
        {"x = Tulvex.VersionTulvex.PopUp",
         {"Tulvex.PopUp", "Tulvex.Version"},
         {{WarningKind::InsideIdentifier, "VersionTulvex.PopUp"},
          {WarningKind::InsideIdentifier, "Tulvex.VersionTulvex"}}},
        // The stem of the second name begins in the last letter of the first.
        {"Tulvex.InitUlvex.PopUp",
         {"tUlvex.PopUp", "Tulvex.Init"},
         {{WarningKind::InsideIdentifier, "InitUlvex.PopUp"}, {WarningKind::InsideIdentifier, "Tulvex.InitUlvex"}}},
        {"Tulvex.FooTulvex.Init",
         {"Tulvex.Init"},
         {{WarningKind::InsideIdentifier, "FooTulvex.Init"}, {WarningKind::UnknownName, "Tulvex.FooTulvex"}}},
        {"Tulvex.PopUp Tulvex.Init: Tulvex.Hide",
         {"Tulvex.PopUp", "Tulvex.Init"},
         {{WarningKind::UnknownName, "Tulvex.Hide"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TempFolder dir;
        dir.write("M.bas", "Attribute VB_Name = \"M\"\r\n" + c.code + "\r\n");
        dir.write("P.vbp", "Type=Exe\r\n" + kOldReference + "\r\nModule=M; M.bas\r\n");
        const ProjectScan scan = ScanProject(dir.internal("P.vbp"), {"M.bas"});
        ASSERT_EQ(scan.members.size(), 1u);
        std::vector<std::string> names;
        for (const auto& n : scan.members[0].oldNames) names.push_back(n.written);
        EXPECT_EQ(names, c.oldNames);
        std::vector<std::pair<WarningKind, std::string>> warnings;
        for (const auto& w : scan.members[0].warnings) warnings.emplace_back(w.kind, w.written);
        EXPECT_EQ(warnings, c.warnings);
        for (const auto& [kind, text] : warnings) EXPECT_NE(c.code.find(text), std::string::npos) << text;
    }
}

// A file listed under several spellings is one file, as the run converts
// and counts it once: the later entries say which one they repeat, and the
// counts take the file once.
TEST(ProjectScan, AFileUnderSeveralEntriesCountsOnce) {
    Fixture f;
    const ProjectScan scan = ScanProject(f.project, {"A.frm", "a.FRM", ".\\A.frm", "Gone.bas", "Gone.bas"});
    ASSERT_EQ(scan.members.size(), 5u);
    const std::optional<std::size_t> expected[] = {std::nullopt, 0, 0, std::nullopt, 3};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(scan.members[i].repeatOf, expected[i]) << i;
    EXPECT_EQ(scan.members[1].oldNames.size(), 5u) << "each entry still shows what its file holds";
    EXPECT_EQ(scan.oldNameCount(), 5u);
    EXPECT_EQ(scan.warningCount(), 4u);
}

TEST(ProjectScan, MembersMissingReadOnlyUnreadableAndWithLoneLineEnds) {
    Fixture f;
    struct Case {
        std::string entry;
        MemberState state;
        std::int32_t error;
        std::vector<std::pair<WarningKind, std::int32_t>> warnings;
        std::string mark;
    };
    const std::vector<Case> cases{
        {"Gone.bas", MemberState::Missing, 53, {}, "fehlt"},
        {"Nowhere\\Gone.bas", MemberState::Missing, 76, {}, "fehlt"},
        {"Locked.bas", MemberState::ReadOnly, 0, {}, "1 · schreibgeschützt"},
        {"Folder.bas", MemberState::Unreadable, 75, {}, "Fehler 75"},
        {"Sub\\LfOnly.bas", MemberState::Found, 0, {{WarningKind::LineEnds, 1}}, "0"},
        // The run converts it and so gives every line CR LF, which it says.
        {"Sub\\LfNamed.bas", MemberState::Found, 0, {{WarningKind::LineEndsRewritten, 1}}, "1"},
    };
    std::vector<std::string> entries;
    for (const auto& c : cases) entries.push_back(c.entry);
    const ProjectScan scan = ScanProject(f.project, entries);
    ASSERT_EQ(scan.members.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].entry);
        EXPECT_EQ(scan.members[i].state, cases[i].state);
        EXPECT_EQ(scan.members[i].errorNumber, cases[i].error);
        EXPECT_EQ(Kinds(scan.members[i]), cases[i].warnings);
        EXPECT_EQ(EntryMarkOf(scan.members[i]).text, cases[i].mark);
    }
    EXPECT_EQ(scan.members[2].oldNames.size(), 1u) << "a read-only member is still looked into";
}

// The line ends of a text: "\r\n", "\n", "\r" or "" (a last line without one), line by line.
std::vector<std::string> LineEndsOf(std::string_view text) {
    std::vector<std::string> ends;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        ends.emplace_back(pair ? "\r\n" : std::string(1, text[i]));
        i += pair ? 1 : 0;
        start = i + 1;
    }
    if (start < text.size()) ends.emplace_back();
    return ends;
}

// The same four lines with the given line ends; the third holds an old name
// in a member the run converts.
std::string FourLines(const std::array<std::string, 4>& ends, bool oldName) {
    const std::array<std::string, 4> lines{"Attribute VB_Name = \"M\"", "Sub S()",
                                           oldName ? "    Tulvex.PopUp 1" : "    x = 1", "End Sub"};
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i];
    return text;
}

// A member the run converts is written with CR LF after every line; one it
// leaves alone keeps its bytes. The scan names the line ends a run changes,
// at the first line it changes, and warns where it leaves lone ones that VB6
// would not load; nothing is said where a run keeps every byte of every end.
TEST(ProjectScan, NamesTheLineEndsARunChangesAndThoseItLeavesBroken) {
    using Ends = std::array<std::string, 4>;
    struct Case {
        const char* name;
        Ends ends;
        std::int32_t changedAt;    // converted: the line of the note, 0 for none
        std::int32_t leftAloneAt;  // left alone: the line of the warning, 0 for none
    };
    const std::vector<Case> cases{
        {"CR LF", {"\r\n", "\r\n", "\r\n", "\r\n"}, 0, 0},
        {"LF", {"\n", "\n", "\n", "\n"}, 1, 1},
        {"lone CR", {"\r", "\r", "\r", "\r"}, 1, 1},
        {"mixed", {"\r\n", "\r\n", "\n", "\r\n"}, 3, 3},
        {"mixed, a lone CR", {"\r\n", "\r\n", "\r\n", "\r"}, 4, 4},
        {"CR LF, the last line without an end", {"\r\n", "\r\n", "\r\n", ""}, 4, 0},
    };
    for (const auto& c : cases) {
        for (const bool oldName : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oldName ? ", converted" : ", left alone"));
            TempFolder dir;
            const std::string original = FourLines(c.ends, oldName);
            dir.write("M.bas", original);
            dir.write("P.vbp", "Type=Exe\r\n" + kOldReference + "\r\nModule=M; M.bas\r\n");
            const ProjectScan scan = ScanProject(dir.internal("P.vbp"), {"M.bas"});
            ASSERT_EQ(scan.members.size(), 1u);
            const std::int32_t at = oldName ? c.changedAt : c.leftAloneAt;
            const WarningKind kind = oldName ? WarningKind::LineEndsRewritten : WarningKind::LineEnds;
            using Found = std::vector<std::pair<WarningKind, std::int32_t>>;
            const Found expected = at == 0 ? Found{} : Found{{kind, at}};
            EXPECT_EQ(Kinds(scan.members[0]), expected);
            EXPECT_EQ(scan.warningCount(), at == 0 ? 0u : 1u);

            // What the run writes: the note is there exactly when a line end changes.
            const std::optional<std::string> written = ConvertedContent(dir.internal("M.bas"));
            ASSERT_EQ(written.has_value(), oldName);
            if (written) {
                EXPECT_EQ(at != 0, LineEndsOf(*written) != LineEndsOf(original));
                EXPECT_EQ(LineEndsOf(*written), std::vector<std::string>(4, "\r\n"));
            }
        }
    }
}

// The project file the run writes anew (it holds the old reference) gets CR
// LF after every line as well; one it leaves alone keeps its line ends.
TEST(ProjectScan, NamesTheProjectFilesLineEndsTheRunChanges) {
    const std::string other = "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE";
    struct Case {
        std::string text;
        std::vector<std::pair<WarningKind, std::int32_t>> warnings;
    };
    const std::vector<Case> cases{
        {"Type=Exe\r\n" + kOldReference + "\r\n", {}},
        {"Type=Exe\n" + kOldReference + "\n", {{WarningKind::LineEndsRewritten, 1}}},
        {"Type=Exe\r" + kOldReference + "\r", {{WarningKind::LineEndsRewritten, 1}}},
        {"Type=Exe\r\n" + kOldReference + "\nForm=A.frm\r\n", {{WarningKind::LineEndsRewritten, 2}}},
        {"Type=Exe\n" + other + "\n", {{WarningKind::NoOldReference, 0}}},
        {"Type=Exe\n" + test::kNewReferenceLine + "\n", {{WarningKind::AlreadyVersion2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder dir;
        dir.write("P.vbp", c.text);
        std::vector<std::pair<WarningKind, std::int32_t>> found;
        for (const auto& w : ScanProject(dir.internal("P.vbp"), {}).warnings) found.emplace_back(w.kind, w.line);
        EXPECT_EQ(found, c.warnings);
    }
}

TEST(ProjectScan, WarnsAboutTheProjectFilesReference) {
    struct Case {
        std::string text;
        std::vector<WarningKind> warnings;
    };
    const std::vector<Case> cases{
        {"Type=Exe\r\n" + kOldReference + "\r\n", {}},
        {"Type=Exe\r\nReference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE\r\n",
         {WarningKind::NoOldReference}},
        {"Type=Exe\r\n", {WarningKind::NoOldReference}},
        {"Type=Exe\r\n" + test::kNewReferenceLine + "\r\n" + kOldReference + "\r\n", {WarningKind::AlreadyVersion2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder dir;
        dir.write("P.vbp", c.text);
        std::vector<WarningKind> kinds;
        for (const auto& w : ScanProject(dir.internal("P.vbp"), {}).warnings) kinds.push_back(w.kind);
        EXPECT_EQ(kinds, c.warnings);
    }
}

TEST(ProjectScan, ChangesNothingOnDisk) {
    Fixture f;
    const std::string before = f.dir.read("A.frm");
    ScanProject(f.project, {"A.frm", "Locked.bas"});
    EXPECT_EQ(f.dir.read("A.frm"), before);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(f.dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 5u) << "no temporary file and no backup folder";
    EXPECT_FALSE(fs::exists(f.dir.path() / "_Backup"));
}

// Old names and every warning put into a real member: the first line gets a
// name in the designer part, and every fourth line of the code part one of
// the shapes below, in turn.
std::string WithFindings(const std::string& bytes) {
    static const char* const shapes[] = {" ' Tulvex.PopUp und TULVEX.version", " ' objTulvex.Init", " ' Tulvex.Hide",
                                         " ' tulvex.TulvexMenuStyleX Tulvex.PopUp"};
    bool codePart = false;
    int codeLine = 0;
    return test::EditLines(bytes, [&](const std::string& line, std::size_t lineNumber) {
        if (line.rfind("Attribute VB_Name", 0) == 0) codePart = true;
        std::string out = line;
        if (lineNumber == 0) out += " ' Tulvex.Init";
        if (codePart && codeLine % 4 == 0) out += shapes[(codeLine / 4) % 4];
        if (codePart) ++codeLine;
        return out;
    });
}

std::size_t Occurrences(const std::string& text, std::string_view sought) {
    std::size_t count = 0;
    for (std::size_t at = text.find(sought); at != std::string::npos; at = text.find(sought, at + 1)) ++count;
    return count;
}

// Every old name the scan reports is replaced by the real run, on its line,
// and nothing else changes: each line's new names are exactly the ones
// reported there.
TEST(ProjectScanCorpus, EveryReportedOldNameIsWhatTheRunReplaces) {
    TULVEX_REQUIRE_CORPUS();
    std::map<WarningKind, int> warningsSeen;
    std::size_t namesSeen = 0;
    for (const auto& project : test::CorpusProjects()) {
        SCOPED_TRACE(project);
        TempFolder dir;
        test::CopyCorpus(dir.path());
        const std::string projectPath = InternalPath((dir.path() / project).string());
        const std::vector<std::string> entries = ListOrder(ReadProjectMembers(projectPath).entries);

        std::map<std::string, std::string> before;  // member path -> bytes with findings
        FakeWindows windows;
        windows.setProjectPath(projectPath);
        windows.setProjectFolder(ProjectFolderOf(projectPath));
        {
            const ProjectScan plain = ScanProject(projectPath, entries);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const MemberScan& m = plain.members[i];
                windows.addEntry(entries[i], m.found());
                if (!m.found() || before.count(m.path)) continue;
                const fs::path file = NativePath(m.path);
                before[m.path] = WithFindings(test::ReadBytes(file));
                test::WriteBytes(file, before[m.path]);
            }
        }
        if (before.empty()) continue;

        const ProjectScan scan = ScanProject(projectPath, entries);
        windows.expectMessage(MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);

        std::set<std::string> checked;
        for (const MemberScan& member : scan.members) {
            if (!member.found() || !checked.insert(member.path).second) continue;
            SCOPED_TRACE(member.entry);
            const std::string after = test::ReadBytes(NativePath(member.path));
            const std::vector<std::string> oldLines = test::SplitLines(before[member.path]);
            const std::vector<std::string> newLines = test::SplitLines(after);
            ASSERT_EQ(oldLines.size(), newLines.size());
            std::map<std::int32_t, std::array<std::size_t, 4>> reported;
            for (const auto& n : member.oldNames) {
                EXPECT_EQ(test::LowerAscii(n.written), OldNames[n.entry]);
                ++reported[n.line][n.entry];
            }
            namesSeen += member.oldNames.size();
            for (const auto& w : member.warnings) ++warningsSeen[w.kind];
            for (std::size_t i = 0; i < oldLines.size(); ++i) {
                const auto line = static_cast<std::int32_t>(i + 1);
                const auto it = reported.find(line);
                if (it == reported.end()) {
                    EXPECT_EQ(oldLines[i], newLines[i]) << "line " << line << " changed without a report";
                    continue;
                }
                for (std::size_t e = 0; e < NewNames.size(); ++e)
                    EXPECT_EQ(Occurrences(newLines[i], NewNames[e]) - Occurrences(oldLines[i], NewNames[e]),
                              it->second[e])
                        << "line " << line << ", " << NewNames[e];
            }
            if (member.oldNames.empty()) {
                EXPECT_TRUE(after == before[member.path]);
            }
            // A change of line ends is named, and only a real one.
            const bool noted = std::any_of(member.warnings.begin(), member.warnings.end(), [](const ScanWarning& w) {
                return w.kind == WarningKind::LineEndsRewritten;
            });
            EXPECT_EQ(noted, LineEndsOf(after) != LineEndsOf(before[member.path]));
        }
    }
    EXPECT_GT(namesSeen, 100u);
    EXPECT_GT(warningsSeen[WarningKind::DesignerPart], 0);
    EXPECT_GT(warningsSeen[WarningKind::InsideIdentifier], 0);
    EXPECT_GT(warningsSeen[WarningKind::UnknownName], 0);
}

}  // namespace
}  // namespace tulvex
