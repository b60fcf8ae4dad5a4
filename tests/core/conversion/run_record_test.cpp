// The record a run leaves beside its backups, and the restore that follows it.
#include "conversion/run_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "conversion/conversion_run.h"
#include "conversion/restore_run.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "support/fake_windows.h"
#include "conversion/quiet_windows.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

const std::string kA = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex.PopUp 1: End Sub\r\n";
const std::string kB = "Attribute VB_Name = \"B\"\r\nDim s As TULVEX.TulvexMenuStyle\r\n";
// Never converted, but it names the new library in its designer part and in
// a comment.
const std::string kC =
    "VERSION 5.00\r\nBegin VB.Form C\r\n   Caption = \"Tulvex2.PopUp\"\r\nEnd\r\nAttribute VB_Name = \"C\"\r\n"
    "' calls Tulvex2.PopUp one day\r\n";
const std::string kD = "Attribute VB_Name = \"D\"\r\nSub Main(): tulvex.init: End Sub\r\n";
const std::string& kOldReference = test::kOldReferenceLine;
const std::string kEntries = "Form=a.frm\r\nModule=B; Sub\\b.bas\r\nForm=c.frm\r\nModule=D; d.bas\r\n";
const std::string kProject = "Type=Exe\r\n" + kOldReference + "\r\n" + kEntries;
const std::vector<std::string> kAll = {"a.frm", "Sub\\b.bas", "c.frm", "d.bas"};
const char* const kRecord = "_Backup/.~tvx-protokoll-Demo.vbp.txt";

class RunRecordTest : public ::testing::Test {
protected:
    RunRecordTest() { writeOriginals(); }

    // Everything in the folder goes, and the originals come back.
    void fresh() const {
        for (const auto& entry : fs::directory_iterator(m_dir.path())) fs::remove_all(entry.path());
        writeOriginals();
    }

    void writeOriginals() const {
        m_dir.write("Demo.vbp", kProject);
        m_dir.write("a.frm", kA);
        m_dir.write("Sub/b.bas", kB);
        m_dir.write("c.frm", kC);
        m_dir.write("d.bas", kD);
    }

    RunResult convert(const std::vector<std::string>& ticked, bool backups = true,
                      const std::string& project = "Demo.vbp") const {
        QuietWindows w;
        w.setProject(m_dir.internal(project), m_dir.internal());
        w.setBackupChecked(backups);
        for (const auto& entry : m_entries)
            w.addEntry(entry, std::find(ticked.begin(), ticked.end(), entry) != ticked.end());
        return RunConversion(w);
    }

    // The restore, its question (if it asks) answered "Ja"; the last message
    // is the report or the error.
    RestoreResult restore(const RestoreSettings& settings = {}, const std::string& project = "Demo.vbp") {
        m_windows = std::make_unique<FakeWindows>();
        m_windows->setProjectPath(m_dir.internal(project));
        m_windows->setProjectFolder(m_dir.internal());
        if (settings.ask == RestoreSettings::Ask::BeforeRestoring) m_windows->expectMessage(MsgAnswer::Yes);
        m_windows->expectMessage(MsgAnswer::Ok);
        return RunRestore(*m_windows, settings);
    }
    std::string lastMessage() const { return m_windows->messages().back().text; }

    RunRecord record() const { return RunRecord::Load(m_dir.internal(kRecord), m_dir.internal()); }

    void expectOriginals() const {
        EXPECT_EQ(m_dir.read("Demo.vbp"), kProject);
        EXPECT_EQ(m_dir.read("a.frm"), kA);
        EXPECT_EQ(m_dir.read("Sub/b.bas"), kB);
        EXPECT_EQ(m_dir.read("c.frm"), kC);
        EXPECT_EQ(m_dir.read("d.bas"), kD);
    }

    TempFolder m_dir;
    std::vector<std::string> m_entries = kAll;
    std::unique_ptr<FakeWindows> m_windows;
};

RestoreSettings Forced() {
    RestoreSettings settings;
    settings.force = true;
    return settings;
}

TEST_F(RunRecordTest, TellsWhatEachRunChangedWithTheHashesOfBothContents) {
    ASSERT_EQ(convert({"a.frm", "c.frm"}).ending, RunEnding::Completed);
    ASSERT_EQ(convert({"Sub\\b.bas", "d.bas"}).ending, RunEnding::Completed);
    const RunRecord r = record();
    ASSERT_EQ(r.files().size(), 4u) << r.text();  // c.frm did not change
    struct Expected {
        int run;
        RecordedFile::Kind kind;
        const char* entry;
        const char* file;
        const char* copy;
        std::string original;
    } expected[] = {
        {1, RecordedFile::Kind::Project, "Demo.vbp", "Demo.vbp", "_Backup\\Demo.vbp", kProject},
        {1, RecordedFile::Kind::Member, "a.frm", "a.frm", "_Backup\\a.frm", kA},
        {2, RecordedFile::Kind::Member, "Sub\\b.bas", "Sub\\b.bas", "Sub\\_Backup\\b.bas", kB},
        {2, RecordedFile::Kind::Member, "d.bas", "d.bas", "_Backup\\d.bas", kD},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const RecordedFile& line = r.files()[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.entry);
        EXPECT_EQ(line.run, e.run);
        EXPECT_EQ(line.state, RecordedFile::State::Converted);
        EXPECT_EQ(line.kind, e.kind);
        EXPECT_EQ(line.entry, e.entry);
        EXPECT_EQ(line.path, m_dir.internal(e.file));
        EXPECT_EQ(line.copy, m_dir.internal(e.copy));
        EXPECT_EQ(line.originalHash, Sha256Hex(e.original));
        std::string now = e.file;
        std::replace(now.begin(), now.end(), '\\', '/');
        EXPECT_EQ(line.convertedHash, Sha256Hex(m_dir.read(now)));
    }
    // The first run ticked a subset: the project file got both references.
    EXPECT_TRUE(r.files()[0].bothReferences);
    // Readable ASCII text, paths relative to the project folder.
    const std::string text = m_dir.read(kRecord);
    EXPECT_TRUE(text.starts_with("Tulvex-Umstellungsprotokoll 1\r\n")) << text;
    EXPECT_NE(text.find("\r\n2\tumgestellt\tDatei\tSub\\b.bas\tSub\\b.bas\tSub\\_Backup\\b.bas\t" + Sha256Hex(kB)),
              std::string::npos)
        << text;
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(RunRecordTest, KeepsNamesOutsideAsciiReadableAsEscapes) {
    RunRecord r;
    r.files().push_back({3, RecordedFile::State::Planned, RecordedFile::Kind::Member, "Men\xC3\xBC%\t.frm",
                         m_dir.internal("Men\xC3\xBC.frm"), m_dir.internal("_Backup\\Men\xC3\xBC.frm")});
    fs::create_directories(m_dir.path() / "_Backup");
    r.save(m_dir.internal(kRecord));
    const std::string text = m_dir.read(kRecord);
    EXPECT_NE(text.find("3\tgeplant\tDatei\tMen%C3%BC%25%09.frm\t"), std::string::npos) << text;
    const RunRecord back = record();
    ASSERT_EQ(back.files().size(), 1u);
    EXPECT_EQ(back.files()[0].entry, "Men\xC3\xBC%\t.frm");
    EXPECT_EQ(back.files()[0].path, m_dir.internal("Men\xC3\xBC.frm"));
    EXPECT_EQ(back.files()[0].originalHash, "");
}

TEST_F(RunRecordTest, ARunThatChangesNothingLeavesNoRecord) {
    // A subset changes the project file; c.frm alone, in a project without
    // references, changes nothing.
    m_dir.write("Demo.vbp", "Type=Exe\r\n" + kEntries);
    ASSERT_EQ(convert({"c.frm"}).ending, RunEnding::Completed);
    EXPECT_FALSE(m_dir.exists(kRecord));
}

// A file of the user's under the record's name, and a member whose copy
// would take it, are never touched: the run stops before it changes anything.
TEST_F(RunRecordTest, AFileNamedLikeTheRecordIsNeverTouched) {
    struct Case {
        const char* what;
        const char* file;
        bool listed;
    } cases[] = {
        {"a file of the user's in _Backup", kRecord, false},
        {"a member of that name", ".~tvx-protokoll-Demo.vbp.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const std::string mine = "Attribute VB_Name = \"X\"\r\nTulvex.PopUp\r\n";
        m_dir.write(c.file, mine);
        m_entries = kAll;
        if (c.listed) m_entries.push_back(c.file);
        FakeWindows w;
        w.setProjectPath(m_dir.internal("Demo.vbp"));
        w.setProjectFolder(m_dir.internal());
        w.setBackupChecked(true);
        for (const auto& entry : m_entries) w.addEntry(entry, true);
        // The report names the file in the way.
        w.expectMessage("Fehler: 58\r\nDatei existiert bereits\r\n\r\nDatei: .~tvx-protokoll-Demo.vbp.txt",
                        MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
        EXPECT_EQ(m_dir.read(c.file), mine);
        expectOriginals();
        if (!c.listed) {
            EXPECT_EQ(restore().ending, RestoreEnding::ErrorReported);
            EXPECT_EQ(m_dir.read(c.file), mine);
        }
    }
}

#ifndef _WIN32
// Under the record's name only an ordinary file of its own is a record: a
// link (to another project's record, say), a folder or a pipe is neither
// read nor replaced. The run stops before it changes anything, the restore
// too, and the other project's record stays as it was.
TEST_F(RunRecordTest, ARecordThatIsNoOrdinaryFileOfItsOwnIsRefused) {
    TempFolder other;
    struct Case {
        const char* what;
        void (*place)(const fs::path& record, const fs::path& otherRecord);
    } cases[] = {
        {"a link to another project's record",
         [](const fs::path& record, const fs::path& otherRecord) { fs::create_symlink(otherRecord, record); }},
        {"a dangling link",
         [](const fs::path& record, const fs::path& otherRecord) {
             fs::create_symlink(otherRecord.parent_path() / "gone.txt", record);
         }},
        {"a folder", [](const fs::path& record, const fs::path&) { fs::create_directory(record); }},
        {"a pipe", [](const fs::path& record, const fs::path&) { ASSERT_EQ(::mkfifo(record.c_str(), 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // Another project, run once: its record names its own a.frm.
        for (const auto& entry : fs::directory_iterator(other.path())) fs::remove_all(entry.path());
        other.write("Other.vbp", kProject);
        other.write("a.frm", kA);
        {
            QuietWindows w;
            w.setProject(other.internal("Other.vbp"), other.internal());
            w.setBackupChecked(true);
            w.addEntry("a.frm", true);
            ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);
        }
        const fs::path otherRecord = other.path() / "_Backup" / ".~tvx-protokoll-Other.vbp.txt";
        const std::string otherText = test::ReadBytes(otherRecord);
        fs::create_directories(m_dir.path() / "_Backup");
        c.place(m_dir.path() / kRecord, otherRecord);

        FakeWindows w;
        w.setProjectPath(m_dir.internal("Demo.vbp"));
        w.setProjectFolder(m_dir.internal());
        w.setBackupChecked(true);
        for (const auto& entry : kAll) w.addEntry(entry, true);
        w.expectMessage("Fehler: 58\r\nDatei existiert bereits\r\n\r\nDatei: .~tvx-protokoll-Demo.vbp.txt", MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
        expectOriginals();

        // This project's a.frm as the other record says its a.frm is: the
        // restore must not take that record for this one's either.
        m_dir.write("a.frm", test::ReadBytes(other.path() / "a.frm"));
        EXPECT_EQ(RestorableFileCount(m_dir.internal("Demo.vbp"), kAll), 0);
        EXPECT_EQ(restore().ending, RestoreEnding::ErrorReported);
        EXPECT_EQ(lastMessage(), "Fehler: 58\r\nDatei existiert bereits");
        EXPECT_EQ(m_dir.read("a.frm"), test::ReadBytes(other.path() / "a.frm"));
        EXPECT_EQ(test::ReadBytes(otherRecord), otherText);
        EXPECT_EQ(test::ReadBytes(other.path() / "a.frm"), m_dir.read("a.frm"));
    }
}
#endif

TEST_F(RunRecordTest, TheSweepOfLeftoversLeavesTheRecord) {
    ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
    const std::string before = m_dir.read(kRecord);
    RemoveLeftovers(m_dir.internal("_Backup\\"));
    ASSERT_TRUE(m_dir.exists(kRecord));
    EXPECT_EQ(m_dir.read(kRecord), before);
    EXPECT_EQ(TokenOfTemporary(".~tvx-protokoll-Demo.vbp.txt"), "");
    EXPECT_TRUE(RunRecord::IsRecordName(".~tvx-protokoll-Demo.vbp.txt"));
}

// A name of the new library in a member the run never changed (a caption, a
// comment) does not keep the new reference in the project file.
TEST_F(RunRecordTest, AMentionOfTheNewNamesElsewhereKeepsNothing) {
    ASSERT_EQ(convert(kAll).changedCount, 3);
    const RestoreResult result = restore();
    EXPECT_EQ(result.ending, RestoreEnding::Completed);
    EXPECT_EQ(result.project, RestoreResult::Project::Restored);
    expectOriginals();
}

// The count is the members', as a run counts them; the project file is named
// on a line of its own, in the question and in the report.
TEST_F(RunRecordTest, TheCountsAreTheMembersAndTheProjectFileIsNamedApart) {
    ASSERT_EQ(convert(kAll).changedCount, 3);
    RestoreSettings asking;
    asking.ask = RestoreSettings::Ask::BeforeRestoring;
    const RestoreResult result = restore(asking);
    EXPECT_EQ(result.restoredCount, 3);
    ASSERT_EQ(m_windows->messages().size(), 2u);
    EXPECT_EQ(m_windows->messages()[0].text,
              "Sollen 3 Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?\r\n"
              "Die Projektdatei Demo.vbp wird ebenfalls wiederhergestellt.\r\n"
              "Die Sicherungskopien bleiben erhalten.");
    EXPECT_EQ(lastMessage(), "3 Datei(en) wurde(n) wiederhergestellt.\r\nProjektdatei wiederhergestellt: Demo.vbp");
    EXPECT_EQ(result.restored, (std::vector<std::string>{"a.frm", "Sub\\b.bas", "d.bas"}));
}

// A restore undoes the runs and nothing else: after it, the record says so,
// and new work is never touched, forced or not.
TEST_F(RunRecordTest, ASecondRestoreNeverTouchesWorkDoneSince) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        fresh();
        ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
        ASSERT_EQ(restore().restoredCount, 3);
        const std::string newWork = kA + "Sub Later(): MsgBox \"neu\": End Sub\r\n";
        m_dir.write("a.frm", newWork);
        const RestoreResult second = restore(force ? Forced() : RestoreSettings{});
        EXPECT_EQ(second.ending, RestoreEnding::Completed);
        EXPECT_EQ(second.restoredCount, 0);
        EXPECT_TRUE(second.leftAlone.empty());
        EXPECT_TRUE(second.kept.empty());
        EXPECT_EQ(lastMessage(), "0 Datei(en) wurde(n) wiederhergestellt.");
        EXPECT_EQ(m_dir.read("a.frm"), newWork);
        EXPECT_EQ(m_dir.read("Demo.vbp"), kProject);
    }
}

// One file listed in several spellings is one file: converted once, restored
// once, and no copy of it is kept as an edit.
TEST_F(RunRecordTest, AMemberListedInSeveralSpellingsIsRestoredOnce) {
    m_entries = {"a.frm", ".\\a.frm", "Sub\\b.bas"};
#ifndef _WIN32
    m_entries.push_back("A.FRM");
#endif
    std::string project = "Type=Exe\r\n" + kOldReference + "\r\n";
    for (const auto& entry : m_entries) project += "Form=" + entry + "\r\n";
    m_dir.write("Demo.vbp", project);
    ASSERT_EQ(convert(m_entries).changedCount, 2);
    for (const auto& settings : {RestoreSettings{}, Forced()}) {
        const RestoreResult result = restore(settings);
        EXPECT_EQ(result.restoredCount, settings.force ? 0 : 2);
        EXPECT_TRUE(result.kept.empty());
    }
    EXPECT_EQ(m_dir.read("a.frm"), kA);
    EXPECT_EQ(m_dir.read("Demo.vbp"), project);
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("bearbeitet"), std::string::npos) << entry.path();
}

// A forced restore keeps every edited version: the second kept file never
// replaces the first.
TEST_F(RunRecordTest, AForcedRestoreKeepsEveryEditedVersion) {
    for (const char* edit : {"' first edit\r\n", "' second edit\r\n"}) {
        ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
        m_dir.write("a.frm", m_dir.read("a.frm") + edit);
        const RestoreResult result = restore(Forced());
        EXPECT_EQ(result.restoredCount, 3);
        expectOriginals();
    }
    const std::string converted = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex2.PopUp 1: End Sub\r\n";
    EXPECT_EQ(m_dir.read("_Backup/.~tvx-bearbeitet-1-a.frm"), converted + "' first edit\r\n");
    EXPECT_EQ(m_dir.read("_Backup/.~tvx-bearbeitet-2-a.frm"), converted + "' second edit\r\n");
}

// Subsets and whole runs in any order: one restore gives every original back.
TEST_F(RunRecordTest, SeveralRunsAreUndoneByOneRestore) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> runs;
    } cases[] = {
        {"a subset, then all ticked", {{"a.frm"}, kAll}},
        {"a subset, the rest, then all ticked", {{"d.bas"}, {"a.frm", "Sub\\b.bas"}, kAll}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        for (const auto& run : c.runs) ASSERT_EQ(convert(run).ending, RunEnding::Completed);
        const RestoreResult result = restore();
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        EXPECT_TRUE(result.leftAlone.empty());
        EXPECT_EQ(result.restoredCount, 3);
        expectOriginals();
    }
}

// What a killed run leaves: its plan, with no hashes. A restore settles each
// planned file by its content and its copy.
TEST_F(RunRecordTest, APlannedRunIsSettledByTheFilesContents) {
    ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
    RunRecord r = record();
    for (auto& line : r.files()) {
        line.state = RecordedFile::State::Planned;
        line.originalHash.clear();
        line.convertedHash.clear();
    }
    // d.bas was never reached: no copy, and as it was.
    m_dir.write("d.bas", kD);
    fs::remove(m_dir.path() / "_Backup" / "d.bas");
    r.save(m_dir.internal(kRecord));
    const RestoreResult result = restore();
    EXPECT_EQ(result.ending, RestoreEnding::Completed);
    EXPECT_TRUE(result.leftAlone.empty());
    EXPECT_EQ(result.restoredCount, 2);
    expectOriginals();
    const RunRecord after = record();
    for (const auto& line : after.files()) EXPECT_EQ(line.state, RecordedFile::State::Restored) << line.entry;
}

// Without a record nothing is guessed: the restore names what is missing.
TEST_F(RunRecordTest, WithoutARecordNothingIsRestored) {
    ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
    fs::remove(m_dir.path() / kRecord);
    const std::string converted = m_dir.read("a.frm");
    EXPECT_EQ(RestorableFileCount(m_dir.internal("Demo.vbp"), kAll), 0);
    EXPECT_EQ(restore().ending, RestoreEnding::ErrorReported);
    EXPECT_EQ(lastMessage(),
              "Es wurde nichts wiederhergestellt: Das Protokoll der Umstellung "
              "(_Backup\\.~tvx-protokoll-Demo.vbp.txt) fehlt.\r\n"
              "Ohne Protokoll ist nicht sicher, welche Dateien umgestellt wurden. Die Sicherungskopien im Ordner "
              "\"_Backup\" bleiben unverändert und können von Hand zurückkopiert werden.");
    EXPECT_EQ(m_dir.read("a.frm"), converted);
}

// A project file whose copy cannot be taken is named, and so are the members
// put back; the restore does not end as a plain success.
TEST_F(RunRecordTest, AProjectFileThatCannotBeRestoredIsReported) {
    struct Case {
        const char* what;
        void (*spoil)(const fs::path& copy);
    } cases[] = {
        {"copy missing", [](const fs::path& copy) { fs::remove(copy); }},
        {"copy a folder",
         [](const fs::path& copy) {
             fs::remove(copy);
             fs::create_directory(copy);
         }},
        {"copy changed", [](const fs::path& copy) { test::WriteBytes(copy, "Type=Exe\r\n"); }},
#ifndef _WIN32
        {"copy a pipe",
         [](const fs::path& copy) {
             fs::remove(copy);
             ASSERT_EQ(::mkfifo(copy.c_str(), 0644), 0);
         }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
        const std::string converted = m_dir.read("Demo.vbp");
        c.spoil(m_dir.path() / "_Backup" / "Demo.vbp");
        const RestoreResult result = restore();
        EXPECT_EQ(result.restoredCount, 3);
        ASSERT_EQ(result.leftAlone.size(), 1u);
        EXPECT_TRUE(result.leftAlone[0].project);
        EXPECT_EQ(LeftAloneLine(result.leftAlone[0]),
                  "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder wurde "
                  "verändert: Demo.vbp");
        EXPECT_EQ(lastMessage(),
                  "3 Datei(en) wurde(n) wiederhergestellt.\r\n\r\n"
                  "Ohne brauchbare Sicherungskopie und daher nicht wiederhergestellt:\r\nDemo.vbp\r\n\r\n"
                  "Die Projektdatei verweist weiter auf Tulvex 2.0, diese Dateien aber wieder auf Tulvex 1.0:\r\n"
                  "a.frm\r\nSub\\b.bas\r\nd.bas");
        EXPECT_EQ(m_dir.read("Demo.vbp"), converted);
        EXPECT_EQ(m_dir.read("a.frm"), kA);
    }
}

#ifndef _WIN32
// A copy that is a link is never read, whatever it names, forced or not: the
// member stays converted, is named, and the project file keeps both references.
TEST_F(RunRecordTest, ACopyThatIsALinkIsNeverRead) {
    TempFolder outside;
    struct Case {
        const char* what;
        std::string target;
        bool force;
    } cases[] = {
        {"a file elsewhere", "outside\r\n", false},
        {"a file elsewhere, forced", "outside\r\n", true},
        {"the very original elsewhere, forced", kA, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_EQ(convert(kAll).ending, RunEnding::Completed);
        const std::string converted = m_dir.read("a.frm");
        const fs::path target = outside.write("elsewhere.frm", c.target);
        fs::remove(m_dir.path() / "_Backup" / "a.frm");
        fs::create_symlink(target, m_dir.path() / "_Backup" / "a.frm");
        const RestoreResult result = restore(c.force ? Forced() : RestoreSettings{});
        EXPECT_EQ(m_dir.read("a.frm"), converted);
        ASSERT_EQ(result.leftAlone.size(), 1u);
        EXPECT_EQ(LeftAloneLine(result.leftAlone[0]),
                  "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder wurde "
                  "verändert: a.frm");
        EXPECT_EQ(result.restoredCount, 2);
        EXPECT_EQ(result.project, RestoreResult::Project::BothReferences);
        EXPECT_NE(m_dir.read("Demo.vbp").find(kOldReference), std::string::npos);
        EXPECT_NE(m_dir.read("Demo.vbp").find("Tulvex2.dll"), std::string::npos);
        EXPECT_EQ(outside.read("elsewhere.frm"), c.target);
    }
}

// A run started through a link of another name is undone through the
// project file itself, and the other way round.
TEST_F(RunRecordTest, ARunThroughALinkIsUndoneThroughEitherName) {
    for (const auto& [runName, restoreName] : {std::pair{"Aktuell.vbp", "Demo.vbp"}, {"Demo.vbp", "Aktuell.vbp"}}) {
        SCOPED_TRACE(std::string(runName) + " then " + restoreName);
        fresh();
        fs::remove(m_dir.path() / "Aktuell.vbp");
        fs::create_symlink("Demo.vbp", m_dir.path() / "Aktuell.vbp");
        ASSERT_EQ(convert(kAll, true, runName).ending, RunEnding::Completed);
        const RestoreResult result = restore({}, restoreName);
        EXPECT_EQ(result.restoredCount, 3);
        EXPECT_EQ(result.project, RestoreResult::Project::Restored);
        EXPECT_TRUE(result.leftAlone.empty());
        expectOriginals();
        EXPECT_TRUE(fs::is_symlink(m_dir.path() / "Aktuell.vbp"));
    }
}
#endif

}  // namespace
}  // namespace tulvex
