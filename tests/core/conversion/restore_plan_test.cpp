// What a restore follows: the record checked against the project file before
// anything changes, the lines of one file followed back to the original that
// counts, and the project file's form chosen from every member it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "conversion/conversion_run.h"
#include "conversion/restore_run.h"
#include "conversion/run_record.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "support/fake_windows.h"
#include "support/platform_skips.h"
#include "conversion/quiet_windows.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

const std::string kA = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex.PopUp 1: End Sub\r\n";
const std::string kAConverted = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex2.PopUp 1: End Sub\r\n";
const std::string kB = "Attribute VB_Name = \"B\"\r\nDim s As TULVEX.TulvexMenuStyle\r\n";
const std::string kC = "Attribute VB_Name = \"C\"\r\nPrivate x As Long\r\n";
const std::string kProject =
    "Type=Exe\r\n" + test::kOldReferenceLine + "\r\nForm=a.frm\r\nModule=B; Sub\\b.bas\r\nClass=C; c.cls\r\n";
const std::string kBothReferences = "Type=Exe\r\n" + test::kNewReferenceLine + "\r\n" + test::kOldReferenceLine +
                                    "\r\nForm=a.frm\r\nModule=B; Sub\\b.bas\r\nClass=C; c.cls\r\n";
const std::vector<std::string> kEntries = {"a.frm", "c.cls", "Sub\\b.bas"};
const std::string kRecordName = ".~tvx-protokoll-Demo.vbp.txt";
const std::string kRecordShown = "_Backup\\" + kRecordName;
const std::string kSecret = "Geheimnis von nebenan\r\n";

// Everything below a folder, file by file (links as what they name).
std::map<std::string, std::string> Contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink() || !entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).generic_string()] = entry.is_symlink() ? "(link)" : "(other)";
            continue;
        }
        files[fs::relative(entry.path(), root).generic_string()] = test::ReadBytes(entry.path());
    }
    return files;
}

std::string Hash(const std::string& text) { return Sha256Hex(text); }

// A record line as a run writes it, fields as given (already escaped).
std::string Line(const std::string& run, const std::string& state, const std::string& kind, const std::string& entry,
                 const std::string& path, const std::string& copy, const std::string& before, const std::string& after,
                 const std::string& references = "-") {
    return run + "\t" + state + "\t" + kind + "\t" + entry + "\t" + path + "\t" + copy + "\t" + before + "\t" + after +
           "\t" + references + "\r\n";
}

// P/Demo.vbp with a.frm and Sub\b.bas (old names) and c.cls (none);
// outside/secret.txt is a file of someone else's.
class RestorePlanTest : public ::testing::Test {
protected:
    RestorePlanTest() { writeOriginals(); }

    void writeOriginals() {
        m_dir.write("P/Demo.vbp", kProject);
        m_dir.write("P/a.frm", kA);
        m_dir.write("P/Sub/b.bas", kB);
        m_dir.write("P/c.cls", kC);
        m_dir.write("outside/secret.txt", kSecret);
    }
    void fresh() {
        for (const auto& entry : fs::directory_iterator(m_dir.path())) fs::remove_all(entry.path());
        writeOriginals();
    }

    std::string p(const std::string& relative = {}) const { return m_dir.internal("P\\" + relative); }
    fs::path native(const std::string& relative) const { return m_dir.path() / "P" / relative; }
    std::string read(const std::string& relative) const { return m_dir.read("P/" + relative); }
    void write(const std::string& relative, const std::string& bytes) const { m_dir.write("P/" + relative, bytes); }

    void convert(const std::string& project = "Demo.vbp", const std::vector<std::string>& entries = kEntries) const {
        QuietWindows w;
        w.setProject(p(project), p());
        w.setBackupChecked(true);
        for (const auto& entry : entries) w.addEntry(entry, true);
        ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);
    }

    // The restore; its report (or error) answered OK.
    RestoreResult restore(bool force = false, const std::string& project = "Demo.vbp") {
        m_windows = std::make_unique<FakeWindows>();
        m_windows->setProjectPath(p(project));
        m_windows->setProjectFolder(FolderOf(p(project)));
        m_windows->expectMessage(MsgAnswer::Ok);
        RestoreSettings settings;
        settings.force = force;
        return RunRestore(*m_windows, settings);
    }
    std::string lastMessage() const { return m_windows->messages().back().text; }

    std::string recordText() const { return read("_Backup/" + kRecordName); }
    void writeRecord(const std::string& text) const { write("_Backup/" + kRecordName, text); }
    // Puts `line` after the first line of the record, so that it is the
    // record file's fifth line.
    void insertLine(const std::string& line) const {
        std::string text = recordText();
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) at = text.find("\r\n", at) + 2;
        writeRecord(text.insert(at, line));
    }
    RunRecord record() const { return RunRecord::Load(p("_Backup\\" + kRecordName), p()); }

    TempFolder m_dir;
    std::unique_ptr<FakeWindows> m_windows;
};

std::string Refused(std::size_t number, const std::string& reason, const std::string& path) {
    return "Es wurde nichts wiederhergestellt: Zeile " + std::to_string(number) + " des Protokolls (" + kRecordShown +
           ") " + reason + ": " + path +
           "\r\nEine Wiederherstellung liest und schreibt nur die Projektdatei, die Dateien, die sie nennt, und deren "
           "Sicherungskopien im Ordner \"_Backup\" der jeweiligen Datei.";
}
const std::string kNotInProject = "nennt eine Datei, die nicht zum Projekt gehört";
const std::string kNotTheProjectFile = "nennt als Projektdatei eine andere Datei";
const std::string kProjectFileAsMember = "nennt die Projektdatei als eine ihrer Dateien";
const std::string kCopyOutside = "nennt eine Sicherungskopie, die nicht im Ordner \"_Backup\" ihrer Datei liegt";
const std::string kCopyIsNoCopy = "nennt als Sicherungskopie die Projektdatei, eine ihrer Dateien oder ein Protokoll";
const std::string kCopyOfAnotherFile = "nennt als Sicherungskopie die Sicherungskopie einer anderen Datei";

// A record line naming anything but the project file, the files it lists
// and their copies in their own "_Backup" folders stops the restore, plain
// or forced, before anything changes; the wizard offers no restore.
TEST_F(RestorePlanTest, ALineNamingAnythingElseStopsTheRestoreBeforeAnythingChanges) {
    const std::string secretAbsolute = m_dir.internal("outside\\secret.txt");
    const std::string hA = Hash(kA);
    const std::string hSecret = Hash(kSecret);
    struct Case {
        const char* what;
        std::string line;
        std::string reason;
        std::string shown;
    } cases[] = {
        {"a converted file outside, through ..\\",
         Line("1", "umgestellt", "Datei", "a.frm", "..\\outside\\secret.txt", "_Backup\\a.frm", hA, hSecret),
         kNotInProject, "..\\outside\\secret.txt"},
        {"a planned file outside, absolute",
         Line("1", "geplant", "Datei", "a.frm", secretAbsolute, "_Backup\\a.frm", "-", "-"), kNotInProject,
         secretAbsolute},
        {"a drive letter", Line("1", "geplant", "Datei", "a.frm", "C:\\Windows\\win.ini", "_Backup\\a.frm", "-", "-"),
         kNotInProject, "C:\\Windows\\win.ini"},
        {"a network path", Line("1", "geplant", "Datei", "a.frm", "\\\\server\\share\\a.frm", "-", "-", "-"),
         kNotInProject, "\\\\server\\share\\a.frm"},
        {"separators written as %2F",
         Line("1", "geplant", "Datei", "a.frm", "Sub%2F..%2F..%2Foutside%2Fsecret.txt", "_Backup\\a.frm", "-", "-"),
         kNotInProject, "Sub/../../outside/secret.txt"},
        {"a NUL written as %00", Line("1", "geplant", "Datei", "a.frm", "a.frm%00.txt", "_Backup\\a.frm", "-", "-"),
         kNotInProject, std::string("a.frm\0.txt", 10)},
        {"a file of the folder the project does not list",
         Line("1", "geplant", "Datei", "e.bas", "e.bas", "_Backup\\e.bas", "-", "-"), kNotInProject, "e.bas"},
        {"the project file marked as a member",
         Line("1", "geplant", "Datei", "Demo.vbp", "Demo.vbp", "_Backup\\Demo.vbp", "-", "-"), kProjectFileAsMember,
         "Demo.vbp"},
        {"a member marked as the project file",
         Line("1", "geplant", "Projekt", "a.frm", "a.frm", "_Backup\\a.frm", "-", "-", "neu"), kNotTheProjectFile,
         "a.frm"},
        {"a copy outside", Line("1", "geplant", "Datei", "a.frm", "a.frm", "..\\outside\\secret.txt", "-", "-"),
         kCopyOutside, "..\\outside\\secret.txt"},
        {"a copy outside, absolute", Line("1", "geplant", "Datei", "a.frm", "a.frm", secretAbsolute, "-", "-"),
         kCopyOutside, secretAbsolute},
        {"a copy through ..\\ out of _Backup",
         Line("1", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\..\\..\\outside\\secret.txt", "-", "-"),
         kCopyOutside, "_Backup\\..\\..\\outside\\secret.txt"},
        {"a copy whose name holds %2F",
         Line("1", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\x%2F..%2F..%2F..%2Foutside%2Fsecret.txt", "-", "-"),
         kCopyOutside, "_Backup\\x/../../../outside/secret.txt"},
        {"a copy in another member's _Backup",
         Line("1", "geplant", "Datei", "a.frm", "a.frm", "Sub\\_Backup\\b.bas", "-", "-"), kCopyOutside,
         "Sub\\_Backup\\b.bas"},
        {"a copy beside the member, not in _Backup",
         Line("1", "geplant", "Datei", "Sub\\b.bas", "Sub\\b.bas", "c.cls", "-", "-"), kCopyOutside, "c.cls"},
        {"the record as a copy", Line("1", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\" + kRecordName, "-", "-"),
         kCopyIsNoCopy, "_Backup\\" + kRecordName},
        {"another member's copy", Line("1", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\C.CLS", "-", "-"),
         kCopyOfAnotherFile, "_Backup\\C.CLS"},
        {"a member's copy for the project file",
         Line("1", "geplant", "Projekt", "Demo.vbp", "Demo.vbp", "_Backup\\a.frm", "-", "-", "neu"), kCopyOfAnotherFile,
         "_Backup\\a.frm"},
        {"the project file's copy for a member",
         Line("1", "umgestellt", "Datei", "a.frm", "a.frm", "_Backup\\Demo.vbp", Hash(kProject), Hash(kAConverted)),
         kCopyOfAnotherFile, "_Backup\\Demo.vbp"},
        {"another project's record as a copy",
         Line("1", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\.~tvx-protokoll-Other.vbp.txt", "-", "-"),
         kCopyIsNoCopy, "_Backup\\.~tvx-protokoll-Other.vbp.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        write("e.bas", kA);
        convert();
        insertLine(c.line);
        const auto before = Contents(m_dir.path());
        EXPECT_EQ(RestorableFileCount(p("Demo.vbp"), kEntries), 0);
        const RestorePlan plan = PlanRestore(p("Demo.vbp"), p(), kEntries, {}, true);
        ASSERT_TRUE(plan.refused);
        EXPECT_TRUE(plan.files.empty());
        for (const bool force : {false, true}) {
            const RestoreResult result = restore(force);
            EXPECT_EQ(result.ending, RestoreEnding::ErrorReported);
            EXPECT_EQ(result.restoredCount, 0);
            EXPECT_EQ(lastMessage(), Refused(5, c.reason, c.shown));
            EXPECT_EQ(m_windows->countCalls("loadProgress"), 0u);
            EXPECT_EQ(Contents(m_dir.path()), before);
        }
    }
}

// The same file or copy in another spelling is the same file: followed, not
// refused. So is a line that a restore has settled already, whatever it names.
TEST_F(RestorePlanTest, OtherSpellingsOfTheListedFilesAreFollowed) {
    struct Case {
        const char* what;
        std::string path;
        std::string copy;
        bool posixOnly;
    } cases[] = {
        {"as listed", "a.frm", "_Backup\\a.frm", false},
        {"with .\\ and ..\\", ".\\Sub\\..\\a.frm", "_Backup\\.\\a.frm", false},
        {"slashes", "Sub/../a.frm", "_Backup/a.frm", false},
        {"another letter case", "A.FRM", "_BACKUP\\A.FRM", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (c.posixOnly) continue;
#endif
        fresh();
        convert();
        std::string text = recordText();
        const std::size_t at = text.find("\ta.frm\ta.frm\t_Backup\\a.frm\t");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 27, "\ta.frm\t" + c.path + "\t" + c.copy + "\t");
        // A settled line names what it likes: it is never followed again.
        text += Line("1", "wiederhergestellt", "Datei", "x", "..\\outside\\secret.txt", "..\\outside\\secret.txt", "-",
                     "-");
        writeRecord(text);
        const RestoreResult result = restore();
        EXPECT_EQ(result.ending, RestoreEnding::Completed) << lastMessage();
        EXPECT_EQ(result.restoredCount, 2);
        EXPECT_EQ(result.project, RestoreResult::Project::Restored);
        EXPECT_EQ(read("a.frm"), kA);
        EXPECT_EQ(read("Demo.vbp"), kProject);
        EXPECT_EQ(m_dir.read("outside/secret.txt"), kSecret);
    }
}

#ifndef _WIN32
// Links inside the project never lead a restore out of it: a line naming a
// file through a folder link is refused, and a "_Backup" folder that is a
// link is never read from (its copies are of no use), forced or not.
TEST_F(RestorePlanTest, LinksNeverLeadOutOfTheProject) {
    convert();
    fs::create_directory_symlink(m_dir.path() / "outside", native("Link"));
    insertLine(Line("1", "geplant", "Datei", "a.frm", "Link\\secret.txt", "-", "-", "-"));
    const auto before = Contents(m_dir.path());
    EXPECT_EQ(restore(true).ending, RestoreEnding::ErrorReported);
    EXPECT_EQ(lastMessage(), Refused(5, kNotInProject, "Link\\secret.txt"));
    EXPECT_EQ(Contents(m_dir.path()), before);

    // A _Backup that is a link to a folder outside, holding what the record
    // asks for: a planned line would take any content.
    fresh();
    convert();
    const std::string converted = read("a.frm");
    fs::rename(native("_Backup"), m_dir.path() / "outside" / "_Backup");
    fs::create_directory_symlink(m_dir.path() / "outside" / "_Backup", native("_Backup"));
    m_dir.write("outside/_Backup/a.frm", kSecret);
    std::string text = recordText();
    text += Line("2", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\a.frm", "-", "-");
    writeRecord(text);
    for (const bool force : {false, true}) {
        const RestoreResult result = restore(force);
        EXPECT_EQ(read("a.frm"), converted);
        ASSERT_FALSE(result.leftAlone.empty());
        EXPECT_EQ(LeftAloneLine(result.leftAlone[0]),
                  "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder wurde "
                  "verändert: a.frm");
        // Sub\b.bas has a _Backup of its own.
        EXPECT_EQ(result.restoredCount, force ? 0 : 1);
        EXPECT_EQ(read("Sub/b.bas"), kB);
    }
    EXPECT_EQ(m_dir.read("outside/_Backup/a.frm"), kSecret);
}
#endif

bool NamesBoth(const std::string& project) {
    return project.find(test::kNewReferenceLine) != std::string::npos &&
           project.find(test::kOldReferenceLine) != std::string::npos;
}

// The record's lines, without their line ends.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// A record line's checksum field replaced by that of `content`; `fromEnd` is
// 66 for the after-checksum of a member's line, 131 for the before-checksum.
std::string WithChecksum(const std::string& text, std::size_t fromEnd, const std::string& content) {
    std::vector<std::string> lines = SplitLines(text);
    for (auto& line : lines)
        if (line.find("\ta.frm\t") != std::string::npos) line.replace(line.size() - fromEnd, 64, Hash(content));
    return JoinLines(lines);
}

// Damaged or reordered lines never make a restore write what the record does
// not vouch for: a record cut short is no record of ours (error 58); a
// doubled line or lines out of order still give every original back; a
// checksum that fits another file leaves the member alone, forced or not
// (an after-checksum makes it an edited file, which only a forced restore
// takes, after keeping it).
TEST_F(RestorePlanTest, DamagedLinesNeverWriteWhatTheRecordDoesNotVouchFor) {
    const std::string convertedB = "Attribute VB_Name = \"B\"\r\nDim s As Tulvex2.TulvexMenuStyle\r\n";
    enum class Outcome { NoRecordOfOurs, Originals, LeftAloneEdited, KeptAndRestored, LeftAloneNoCopy };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;
        bool force;
        Outcome outcome;
    } cases[] = {
        {"cut short in its last line", [](const std::string& text) { return text.substr(0, text.size() - 30); }, false,
         Outcome::NoRecordOfOurs},
        {"a line doubled",
         [](const std::string& text) {
             auto lines = SplitLines(text);
             lines.push_back(lines[4]);
             return JoinLines(lines);
         },
         false, Outcome::Originals},
        {"lines out of order",
         [](const std::string& text) {
             auto lines = SplitLines(text);
             std::reverse(lines.begin() + 3, lines.end());
             return JoinLines(lines);
         },
         false, Outcome::Originals},
        {"the after-checksum of another file",
         [&](const std::string& text) { return WithChecksum(text, 66, convertedB); }, false, Outcome::LeftAloneEdited},
        {"the after-checksum of another file, forced",
         [&](const std::string& text) { return WithChecksum(text, 66, convertedB); }, true, Outcome::KeptAndRestored},
        {"the before-checksum of another file, forced",
         [](const std::string& text) { return WithChecksum(text, 131, kB); }, true, Outcome::LeftAloneNoCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        convert();
        const std::string converted = read("a.frm");
        writeRecord(c.damage(recordText()));
        const auto before = Contents(m_dir.path());
        const RestoreResult result = restore(c.force);
        if (c.outcome == Outcome::NoRecordOfOurs) {
            EXPECT_EQ(result.ending, RestoreEnding::ErrorReported);
            EXPECT_EQ(lastMessage(), "Fehler: 58\r\nDatei existiert bereits");
            EXPECT_EQ(Contents(m_dir.path()), before);
            continue;
        }
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        EXPECT_EQ(read("Sub/b.bas"), kB);
        switch (c.outcome) {
        case Outcome::Originals:
        case Outcome::KeptAndRestored:
            EXPECT_TRUE(result.leftAlone.empty());
            EXPECT_EQ(read("a.frm"), kA);
            EXPECT_EQ(read("Demo.vbp"), kProject);
            EXPECT_EQ(result.kept.size(), c.outcome == Outcome::KeptAndRestored ? 1u : 0u);
            if (c.outcome == Outcome::KeptAndRestored) {
                EXPECT_EQ(read("_Backup/.~tvx-bearbeitet-1-a.frm"), converted);
            }
            break;
        case Outcome::LeftAloneEdited:
        case Outcome::LeftAloneNoCopy:
            ASSERT_EQ(result.leftAlone.size(), 1u);
            EXPECT_EQ(LeftAloneLine(result.leftAlone[0]),
                      c.outcome == Outcome::LeftAloneEdited
                          ? "Nicht wiederhergestellt, seit der Umstellung geändert: a.frm"
                          : "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder "
                            "wurde verändert: a.frm");
            EXPECT_EQ(read("a.frm"), converted);
            EXPECT_TRUE(NamesBoth(read("Demo.vbp")));
            break;
        case Outcome::NoRecordOfOurs: break;
        }
    }
}

const RecordedFile* LineOf(const RunRecord& record, int run, const std::string& entry) {
    for (const auto& line : record.files())
        if (line.run == run && line.entry == entry) return &line;
    return nullptr;
}

// Two runs over one member, the second written into the record by hand as a
// run that keeps the first original writes it: its own copy, under another
// name in the same folder. The restore follows the newest line; an older
// line is settled with it only while the newer run started from exactly what
// the older one left, and then the member gets the older line's original.
// Otherwise the older line stays, for a later forced restore to reach.
TEST_F(RestorePlanTest, TheLinesOfOneFileAreFollowedBackWhileTheyFollowOn) {
    const std::string edited = kAConverted + "Sub Later(): MsgBox 1: End Sub\r\n";
    struct Case {
        const char* what;
        std::string secondStartedFrom;
        bool thirdRunKilledBeforeIt;
        bool editedBetween;
    } cases[] = {
        {"nothing edited between", kAConverted, false, false},
        {"nothing edited between, a third run killed before the file", kAConverted, true, false},
        {"edited between", edited, false, true},
        {"edited between, a third run killed before the file", edited, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        convert();
        const std::string secondResult = c.secondStartedFrom + "' second run\r\n";
        write("_Backup/a (2).frm", c.secondStartedFrom);
        write("a.frm", secondResult);
        std::string text = recordText() + Line("2", "umgestellt", "Datei", "a.frm", "a.frm", "_Backup\\a (2).frm",
                                               Hash(c.secondStartedFrom), Hash(secondResult));
        if (c.thirdRunKilledBeforeIt)
            text += Line("3", "geplant", "Datei", "a.frm", "a.frm", "_Backup\\a (3).frm", "-", "-");
        writeRecord(text);

        const RestoreResult result = restore();
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        EXPECT_EQ(result.restoredCount, 2);
        EXPECT_TRUE(result.leftAlone.empty());
        EXPECT_EQ(read("Sub/b.bas"), kB);
        const RunRecord after = record();
        ASSERT_TRUE(LineOf(after, 1, "a.frm") && LineOf(after, 2, "a.frm"));
        EXPECT_EQ(LineOf(after, 2, "a.frm")->state, RecordedFile::State::Restored);
        if (c.thirdRunKilledBeforeIt) {
            EXPECT_EQ(LineOf(after, 3, "a.frm")->state, RecordedFile::State::Restored);
        }
        if (!c.editedBetween) {
            EXPECT_EQ(read("a.frm"), kA);
            EXPECT_EQ(read("Demo.vbp"), kProject);
            EXPECT_EQ(result.project, RestoreResult::Project::Restored);
            EXPECT_TRUE(result.stillNew.empty());
            EXPECT_EQ(LineOf(after, 1, "a.frm")->state, RecordedFile::State::Restored);
            continue;
        }
        // What the second run started from still calls the new names: the
        // project file keeps both references, and the member is named.
        EXPECT_EQ(read("a.frm"), edited);
        EXPECT_TRUE(NamesBoth(read("Demo.vbp"))) << read("Demo.vbp");
        EXPECT_EQ(result.project, RestoreResult::Project::BothReferences);
        EXPECT_EQ(result.stillNew, std::vector<std::string>{"a.frm"});
        EXPECT_TRUE(result.projectKeepsBoth);
        EXPECT_EQ(lastMessage(),
                  "2 Datei(en) wurde(n) wiederhergestellt.\r\n"
                  "Projektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): Demo.vbp\r\n\r\n"
                  "Diese Dateien verwenden weiter Tulvex 2.0, daher behält die Projektdatei die Verweise auf "
                  "Tulvex 1.0 und 2.0:\r\na.frm");
        EXPECT_EQ(LineOf(after, 1, "a.frm")->state, RecordedFile::State::Converted);

        // The first original is still reached, forced: the edit is kept.
        const RestoreResult forced = restore(true);
        EXPECT_EQ(forced.ending, RestoreEnding::Completed);
        EXPECT_TRUE(forced.stillNew.empty());
        EXPECT_EQ(forced.project, RestoreResult::Project::Restored);
        EXPECT_EQ(read("a.frm"), kA);
        EXPECT_EQ(read("Demo.vbp"), kProject);
        EXPECT_EQ(read("_Backup/.~tvx-bearbeitet-1-a.frm"), edited);
        EXPECT_EQ(read("_Backup/a (2).frm"), edited);
    }
}

std::string Code(const std::string& lines) { return "Attribute VB_Name = \"C\"\r\n" + lines + "\r\n"; }

// A name whose first letters lie in one block read and its rest in the next.
std::string AcrossABlock() {
    constexpr std::size_t kBlock = 128 * 1024;
    std::string text = Code("Dim x");
    while (text.size() + 7 < kBlock - 5) text += "Dim x\r\n";
    text += std::string(kBlock - 5 - text.size(), ' ');
    return text + "Tulvex2.PopUp 1\r\n";
}

// After the restore the project file names the old library alone only while
// no member it lists (recorded or not) uses the new names in its code, found
// as the rewriter finds the old names there; otherwise it keeps both
// references and the restore names the member.
TEST_F(RestorePlanTest, AMemberStillUsingTheNewNamesKeepsBothReferences) {
    struct Case {
        const char* what;
        std::string c;
        bool uses;
        int codePage = 1252;
    } cases[] = {
        {"a call", Code("Sub Go(): Tulvex2.PopUp 1: End Sub"), true},
        {"another letter case", Code("Sub Go(): TULVEX2.init: End Sub"), true},
        {"inside a longer word", Code("v = objTulvex2.Version"), true},
        {"the menu style", Code("Dim s As Tulvex2.TulvexMenuStyle"), true},
        {"in a string", Code("s = \"Tulvex2.PopUp\""), true},
        {"after a string holding an apostrophe", Code("s = \"it's\": Tulvex2.Init"), true},
        {"after a comment line", Code("' a comment\r\nTulvex2.Init"), true},
        {"after a Rem, which counts as code", Code("Rem Tulvex2.Init"), true},
        {"across the boundary of a block read", AcrossABlock(), true},
        {"a last line without its end", "Attribute VB_Name = \"C\"\r\nSub Go(): Tulvex2.Init", true},
        {"lines ending in LF, after a comment line", "Attribute VB_Name = \"C\"\n' a comment\nTulvex2.Init\n", true},
        {"lines ending in CR, after a comment line", "Attribute VB_Name = \"C\"\r' a comment\rTulvex2.Init\r", true},
        {"none of the four names", Code("Tulvex2.Other 1: Tulvex2.Pop 2"), false},
        {"a comment at the end of a line", Code("x = 1 ' Tulvex2.PopUp"), false},
        {"a comment line", Code("' calls Tulvex2.PopUp"), false},
        {"the designer part only",
         "VERSION 1.0 CLASS\r\nBEGIN\r\n  Caption = \"Tulvex2.PopUp\"\r\nEND\r\n" + Code("Private x As Long"), false},
        {"no code part", "Sub Go(): Tulvex2.PopUp 1: End Sub\r\n", false},
        {"a trail byte in code page 932", Code("s = \"\x83tulvex2.Init\""), false, 932},
        {"the same bytes in code page 1252", Code("s = \"\x83tulvex2.Init\""), true, 1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunCodePageScope page(c.codePage);
        fresh();
        write("c.cls", c.c);
        convert();
        const RestoreResult result = restore();
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        EXPECT_EQ(result.restoredCount, 2);
        EXPECT_EQ(read("a.frm"), kA);
        EXPECT_EQ(read("c.cls"), c.c);
        if (c.uses) {
            EXPECT_EQ(result.stillNew, std::vector<std::string>{"c.cls"});
            EXPECT_EQ(result.project, RestoreResult::Project::BothReferences);
            EXPECT_TRUE(NamesBoth(read("Demo.vbp")));
            EXPECT_TRUE(lastMessage().ends_with(
                "\r\n\r\nDiese Dateien verwenden weiter Tulvex 2.0, daher behält die Projektdatei die Verweise auf "
                "Tulvex 1.0 und 2.0:\r\nc.cls"))
                << lastMessage();
        } else {
            EXPECT_TRUE(result.stillNew.empty());
            EXPECT_EQ(result.project, RestoreResult::Project::Restored);
            EXPECT_EQ(read("Demo.vbp"), kProject);
        }
    }
}

// With no recorded line of the project file left to follow, a project file
// on the old library alone is named with the members that use the new names:
// such a project does not build, and the restore does not end as a plain
// success; the project file stays as it is.
TEST_F(RestorePlanTest, AProjectFileLeftOnTheOldLibraryIsNamedWithTheMembersOnTheNew) {
    convert();
    ASSERT_EQ(restore().ending, RestoreEnding::Completed);
    write("c.cls", Code("Sub Mine(): Tulvex2.PopUp 1: End Sub"));
    const RestoreResult result = restore();
    EXPECT_EQ(result.ending, RestoreEnding::Completed);
    EXPECT_EQ(result.stillNew, std::vector<std::string>{"c.cls"});
    EXPECT_FALSE(result.projectKeepsBoth);
    EXPECT_EQ(lastMessage(),
              "0 Datei(en) wurde(n) wiederhergestellt.\r\n\r\n"
              "Die Projektdatei verweist nur auf Tulvex 1.0, diese Dateien aber auf Tulvex 2.0:\r\nc.cls");
    EXPECT_EQ(read("Demo.vbp"), kProject);
}

// Two projects share a member, converted by the first one's run and so in
// its record only. The second one's restore looks at every member its
// project file lists: its project file keeps both references while the
// shared member uses the new names, and gets its original once it does not.
TEST(SharedMember, KeepsBothReferencesUntilItIsRestoredItself) {
    TempFolder dir;
    const std::string shared = "Attribute VB_Name = \"S\"\r\nSub S(): Tulvex.Init: End Sub\r\n";
    const std::string p1 =
        "Type=Exe\r\n" + test::kOldReferenceLine + "\r\nModule=S; ..\\Common\\S.bas\r\nForm=F1.frm\r\n";
    const std::string p2 =
        "Type=Exe\r\n" + test::kOldReferenceLine + "\r\nModule=S; ..\\Common\\S.bas\r\nForm=F2.frm\r\n";
    dir.write("Common/S.bas", shared);
    dir.write("P1/P1.vbp", p1);
    dir.write("P1/F1.frm", kA);
    dir.write("P2/P2.vbp", p2);
    dir.write("P2/F2.frm", kA);
    for (const char* project : {"P1", "P2"}) {
        QuietWindows w;
        w.setProject(dir.internal(std::string(project) + "\\" + project + ".vbp"),
                     dir.internal(std::string(project) + "\\"));
        w.setBackupChecked(true);
        w.addEntry("..\\Common\\S.bas");
        w.addEntry(std::string("F") + project[1] + ".frm");
        ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);
    }
    auto restore = [&](const char* project) {
        FakeWindows w;
        w.setProjectPath(dir.internal(std::string(project) + "\\" + project + ".vbp"));
        w.setProjectFolder(dir.internal(std::string(project) + "\\"));
        w.expectMessage(MsgAnswer::Ok);
        return RunRestore(w, {});
    };
    const RestoreResult second = restore("P2");
    EXPECT_EQ(second.restoredCount, 1);
    EXPECT_EQ(dir.read("P2/F2.frm"), kA);
    EXPECT_EQ(second.stillNew, std::vector<std::string>{"..\\Common\\S.bas"});
    EXPECT_EQ(second.project, RestoreResult::Project::BothReferences);
    EXPECT_TRUE(NamesBoth(dir.read("P2/P2.vbp")));

    const RestoreResult first = restore("P1");
    EXPECT_EQ(first.restoredCount, 2);
    EXPECT_TRUE(first.stillNew.empty());
    EXPECT_EQ(dir.read("Common/S.bas"), shared);
    EXPECT_EQ(dir.read("P1/P1.vbp"), p1);

    const RestoreResult again = restore("P2");
    EXPECT_TRUE(again.stillNew.empty());
    EXPECT_EQ(again.project, RestoreResult::Project::Restored);
    EXPECT_EQ(dir.read("P2/P2.vbp"), p2);
}

}  // namespace
}  // namespace tulvex
