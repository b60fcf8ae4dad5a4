#include "conversion/conversion_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "conversion/abort_requested.h"
#include "conversion/file_helpers.h"
#include "conversion/quiet_windows.h"
#include "conversion/restore_run.h"
#include "conversion/run_record.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_lock.h"
#include "platform/sha256.h"
#include "support/fake_windows.h"
#include "platform/forwarding_file_system.h"
#include "support/reference_line.h"
#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

const std::string kOldMember =
    "VERSION 5.00\r\n"
    "Begin VB.Form Form1\r\n"
    "   Caption = \"Tulvex.PopUp stays in the designer part\"\r\n"
    "End\r\n"
    "Attribute VB_Name = \"Form1\"\r\n"
    "Private Sub Form_Load()\r\n"
    "    TULVEX.popup 1: Tulvex.Init\r\n"
    "End Sub\r\n";
const std::string kNewMember =
    "VERSION 5.00\r\n"
    "Begin VB.Form Form1\r\n"
    "   Caption = \"Tulvex.PopUp stays in the designer part\"\r\n"
    "End\r\n"
    "Attribute VB_Name = \"Form1\"\r\n"
    "Private Sub Form_Load()\r\n"
    "    Tulvex2.PopUp 1: Tulvex2.Init\r\n"
    "End Sub\r\n";
const std::string kCleanMember = "Attribute VB_Name = \"Clean\"\r\nPrivate x As Long\r\n";

const std::string& kOldReference = test::kOldReferenceLine;
const std::string& kNewReference = test::kNewReferenceLine;

const std::string kMessage1 =
    "Es wird dringlichst empfohlen, die Einstellung 'Kopie der Originaldateien im Ordner \"_Backup\" erstellen' zu "
    "aktivieren!\r\nFür einen evtl. entstehenden Datenverlust aufgrund eines Konvertierfehlers wird keine Haftung "
    "übernommen.\r\n\r\nSoll die Einstellung jetzt autom. aktiviert werden?";
const std::string kMessage2 = "Keine Datei(en) ausgewählt!";
const std::string kMessage3 =
    "Es existiert bereits ein Unterordner \"_BACKUP\".\r\nSollen evtl. vorhandene Dateien überschrieben werden?";
std::string FinalReport(int changed) {
    return std::to_string(changed) +
           " Datei(en) wurde(n) aktualisiert.\r\nDie jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"";
}

// What a run that ended early tells of the files it had changed.
std::string EarlyEndNote(int changed, bool copies) {
    return "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) " + std::to_string(changed) +
           " Datei(en) geändert.\r\n" +
           (copies ? "Mit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen."
                   : "Ohne Sicherungskopien lassen sie sich mit \"Wiederherstellen…\" nicht rückgängig machen.");
}

// The windows show the project "Demo.vbp" of the folder.
void PointAt(FakeWindows& w, const TempFolder& dir) {
    w.setProjectPath(dir.internal("Demo.vbp"));
    w.setProjectFolder(dir.internal());
}

// The smallest project: "Demo.vbp" with the one member "a.frm" (old names
// in it), shown in the windows with the member ticked or not.
void WriteOneMemberProject(const TempFolder& dir, FakeWindows& w, bool ticked) {
    dir.write("Demo.vbp", "Form=a.frm\r\n");
    dir.write("a.frm", kOldMember);
    PointAt(w, dir);
    w.addEntry("a.frm", ticked);
}

// A project in a temporary folder, listed in a FakeWindows as the wizard
// would list it (entries in list order).
class ConversionRunTest : public ::testing::Test {
protected:
    void writeProject(const std::vector<std::string>& memberLines) {
        std::string text = "Type=Exe\r\n" + kOldReference + "\r\n";
        for (const auto& line : memberLines) text += line + "\r\n";
        m_projectText = text;
        m_dir.write("Demo.vbp", text);
        PointAt(windows, m_dir);
    }
    void list(const std::string& entry, bool ticked = true) { windows.addEntry(entry, ticked); }

    std::string read(const std::string& relative) const { return m_dir.read(relative); }
    bool exists(const std::string& relative) const { return m_dir.exists(relative); }
    const TempFolder& dir() const { return m_dir; }
    const std::string& projectText() const { return m_projectText; }

    // Every ending leaves the wizard idle: main window enabled, no progress window.
    void expectIdle() {
        EXPECT_TRUE(windows.mainEnabled());
        EXPECT_FALSE(windows.progressLoaded());
        EXPECT_EQ(windows.pendingAnswers(), 0u);
    }

    TempFolder m_dir;
    FakeWindows windows;
    std::string m_projectText;
};

TEST_F(ConversionRunTest, BackupPromptAnswers) {
    struct Case {
        MsgAnswer answer;
        RunEnding ending;
        bool backupCheckedAfter;
        bool converted;
        bool copied;
    } cases[] = {
        {MsgAnswer::Cancel, RunEnding::Cancelled, false, false, false},
        {MsgAnswer::Yes, RunEnding::Completed, true, true, true},
        {MsgAnswer::No, RunEnding::Completed, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        TempFolder dir;
        FakeWindows w;
        WriteOneMemberProject(dir, w, true);
        w.setBackupChecked(false);
        w.forgetCalls();
        w.expectMessage(kMessage1, c.answer);
        if (c.converted) w.expectMessage(FinalReport(1), MsgAnswer::Ok);

        const RunResult result = RunConversion(w);
        EXPECT_EQ(result.ending, c.ending);
        EXPECT_EQ(w.backupChecked(), c.backupCheckedAfter);
        EXPECT_EQ(dir.read("a.frm"), c.converted ? kNewMember : kOldMember);
        EXPECT_EQ(dir.exists("_Backup/a.frm"), c.copied);
        EXPECT_EQ(dir.exists("_Backup/Demo.vbp"), c.copied);
        // The backup root is made whether backups are on or not, but not after Cancel.
        EXPECT_EQ(dir.exists("_Backup"), c.answer != MsgAnswer::Cancel);
        EXPECT_EQ(w.countCalls("loadProgress"), c.converted ? 1u : 0u);
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
    }
}

TEST_F(ConversionRunTest, NothingTickedChangesNothing) {
    for (bool backups : {true, false}) {
        SCOPED_TRACE(backups);
        TempFolder dir;
        FakeWindows w;
        WriteOneMemberProject(dir, w, false);
        w.setBackupChecked(backups);
        if (!backups) w.expectMessage(kMessage1, MsgAnswer::No);
        w.expectMessage(kMessage2, MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::NothingTicked);
        EXPECT_FALSE(dir.exists("_Backup"));
        EXPECT_EQ(dir.read("a.frm"), kOldMember);
        EXPECT_EQ(w.pendingAnswers(), 0u);
    }
}

TEST_F(ConversionRunTest, ExistingBackupsQuestion) {
    struct Case {
        const char* what;
        bool rootHoldsAFile;
        std::optional<MsgAnswer> answer;  // none: no question; Cancel: closed by Esc
        bool runs;
        bool rootHoldsTheRecord = false;
    } cases[] = {
        {"root with a file, No", true, MsgAnswer::No, false},
        {"root with a file, Yes", true, MsgAnswer::Yes, true},
        // A box without "Abbrechen" that still reports Cancel for Esc or its close box.
        {"root with a file, closed by Esc", true, MsgAnswer::Cancel, false},
        {"empty root: no question", false, std::nullopt, true},
        // An earlier run's record is the tool's own, wherever the system
        // shows it (Windows has no dot files): no backup to overwrite.
        {"root with only the runs' record: no question", false, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        FakeWindows w;
        WriteOneMemberProject(dir, w, true);
        fs::create_directories(dir.path() / "_Backup" / "sub");
        if (c.rootHoldsAFile) dir.write("_Backup/a.frm", "earlier copy");
        if (c.rootHoldsTheRecord) {
            RunRecord record;
            record.files().push_back({1, RecordedFile::State::Restored, RecordedFile::Kind::Member, "a.frm",
                                      dir.internal("a.frm"), dir.internal("_Backup\\a.frm"), Sha256Hex(kOldMember),
                                      Sha256Hex(kNewMember)});
            record.save(RunRecord::PathFor(dir.internal("Demo.vbp"), dir.internal()));
        }
        if (c.answer == MsgAnswer::Cancel) {
            w.expectClosed(kMessage3);
        } else if (c.answer) {
            w.expectMessage(kMessage3, *c.answer);
        }
        if (c.answer) {
            EXPECT_EQ(c.answer != MsgAnswer::Yes, !c.runs);
        }
        if (c.runs) w.expectMessage(FinalReport(1), MsgAnswer::Ok);
        const RunResult result = RunConversion(w);
        EXPECT_EQ(result.ending, c.runs ? RunEnding::Completed : RunEnding::BackupsKept);
        EXPECT_EQ(dir.read("a.frm"), c.runs ? kNewMember : kOldMember);
        if (c.runs) {
            // A rewritten member's copy takes the place of the earlier one.
            EXPECT_EQ(dir.read("_Backup/a.frm"), kOldMember);
        } else {
            EXPECT_EQ(dir.read("_Backup/a.frm"), "earlier copy");
            EXPECT_EQ(w.countCalls("loadProgress"), 0u);
        }
        const auto& message3 = w.messages();
        if (c.answer) {
            ASSERT_FALSE(message3.empty());
            EXPECT_EQ(message3.front().title, std::optional<std::string>("ACHTUNG!"));
            EXPECT_EQ(message3.front().style(), 36);
        }
    }
}

TEST_F(ConversionRunTest, MessagesHaveTheirTitlesButtonsAndIcons) {
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", kOldMember);
    list("a.frm");
    windows.setBackupChecked(false);
    windows.expectMessage(kMessage1, MsgAnswer::No);
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    RunConversion(windows);
    ASSERT_EQ(windows.messages().size(), 2u);
    EXPECT_EQ(windows.messages()[0].style(), 19);
    EXPECT_EQ(windows.messages()[0].title, std::nullopt);
    EXPECT_EQ(windows.messages()[1].style(), 64);
    EXPECT_EQ(windows.messages()[1].title, std::optional<std::string>("Konvertierung erfolgreich"));
    // The report comes after the progress window has gone and the main window is back.
    const auto& calls = windows.calls();
    const auto report = std::find(calls.begin(), calls.end(), "messageBox:" + FinalReport(1));
    const auto unload = std::find(calls.begin(), calls.end(), "unloadProgress");
    const auto enable = std::find(calls.begin(), calls.end(), "setMainEnabled:1");
    EXPECT_LT(unload - calls.begin(), report - calls.begin());
    EXPECT_LT(enable - calls.begin(), report - calls.begin());
    // Backups were off, and the report still names the folder; the root
    // exists and holds no copy, only the record of what the run changed.
    EXPECT_TRUE(exists("_Backup"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir.path() / "_Backup"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{".~tvx-protokoll-Demo.vbp.txt"});
}

TEST_F(ConversionRunTest, MembersAreFoundAndBackedUpByTheirPathKind) {
    // Relative without folder (project folder, backup root), relative with a
    // folder (its own _Backup), climbing to a parent, same name twice.
    fs::create_directories(m_dir.path() / "proj");
    m_dir.write("proj/Demo.vbp", "");
    m_dir.write("proj/a.frm", kOldMember);
    m_dir.write("proj/Sub/a.frm", kOldMember);
    m_dir.write("Shared/c.bas", kOldMember);
    m_dir.write("proj/clean.bas", kCleanMember);
    windows.setProjectPath(m_dir.internal("proj\\Demo.vbp"));
    windows.setProjectFolder(m_dir.internal("proj\\"));
    for (const char* entry : {"..\\Shared\\c.bas", "a.frm", "clean.bas", "Sub\\a.frm"}) list(entry);
    windows.expectMessage(FinalReport(3), MsgAnswer::Ok);

    const RunResult result = RunConversion(windows);
    EXPECT_EQ(result.ending, RunEnding::Completed);
    EXPECT_EQ(result.changedCount, 3);
    for (const char* member : {"proj/a.frm", "proj/Sub/a.frm", "Shared/c.bas"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(read(member), kNewMember);
    }
    EXPECT_EQ(read("proj/_Backup/a.frm"), kOldMember);
    EXPECT_EQ(read("proj/Sub/_Backup/a.frm"), kOldMember);
    EXPECT_EQ(read("Shared/_Backup/c.bas"), kOldMember);
    // The unchanged member's copy is gone again; its backup folder stays.
    EXPECT_FALSE(exists("proj/_Backup/clean.bas"));
    EXPECT_EQ(read("proj/clean.bas"), kCleanMember);
    EXPECT_FALSE(exists("proj/~form.tmp"));
    expectIdle();
}

TEST_F(ConversionRunTest, UnchangedMemberLeavesNoEmptyBackupFolder) {
    writeProject({"Form=Sub\\clean.frm"});
    m_dir.write("Sub/clean.frm", kCleanMember);
    list("Sub\\clean.frm");
    windows.expectMessage(FinalReport(0), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).changedCount, 0);
    // The copy went again, and with it the folder the run had made for it.
    EXPECT_FALSE(fs::exists(m_dir.path() / "Sub" / "_Backup"));
    EXPECT_EQ(read("Sub/clean.frm"), kCleanMember);
}

#ifdef _WIN32
const char* const kDriveDecoy = nullptr;  // "C:" is no folder name here
#else
const char* const kDriveDecoy = "C:/VB/Shared/x.frm";
#endif

TEST_F(ConversionRunTest, AbsoluteAndNetworkPathsThatNameNothingHereAreReported) {
    // Drive letters and network paths do not exist on this system: with
    // backups the copy fails and the run reports the error; without, the
    // rewriter reports the member. A decoy lies where the entry would land if
    // it were joined to the project folder as a relative one; it stays as it is.
    struct Case {
        const char* entry;
        bool backups;
        std::string message;
        RunEnding ending;
        const char* decoy;  // below the project folder; none where the name cannot exist
    } cases[] = {
        {"C:\\VB\\Shared\\x.frm", true, "Fehler: 76\r\nPfad nicht gefunden\r\n\r\nDatei: x.frm",
         RunEnding::ErrorReported, kDriveDecoy},
        {"\\\\server\\share\\x.frm", true, "Fehler: 76\r\nPfad nicht gefunden\r\n\r\nDatei: x.frm",
         RunEnding::ErrorReported, "server/share/x.frm"},
        {"C:\\VB\\Shared\\x.frm", false, "Fehler: 76\r\nPfad nicht gefunden\r\n\r\nDatei: x.frm",
         RunEnding::MemberFailed, kDriveDecoy},
        {"\\\\server\\share\\x.frm", false, "Fehler: 76\r\nPfad nicht gefunden\r\n\r\nDatei: x.frm",
         RunEnding::MemberFailed, "server/share/x.frm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.backups ? ", backups" : ", no backups"));
        TempFolder dir;
        dir.write("Demo.vbp", "Type=Exe\r\n");
        if (c.decoy) dir.write(c.decoy, kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry(c.entry, true);
        w.setBackupChecked(c.backups);
        if (!c.backups) w.expectMessage(kMessage1, MsgAnswer::No);
        w.expectMessage(c.message, MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, c.ending);
        if (c.decoy) {
            const std::string decoy = c.decoy;
            EXPECT_EQ(dir.read(decoy), kOldMember);
            EXPECT_FALSE(dir.exists(decoy.substr(0, decoy.rfind('/')) + "/_Backup"));
        }
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
        EXPECT_EQ(w.pendingAnswers(), 0u);
    }
}

// Runs a test body with the process's current folder in `folder`.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

#ifdef _WIN32
TEST_F(ConversionRunTest, AColonWithoutBackslashIsTakenFromTheCurrentFolder) {
    writeProject({"Form=my:odd.frm"});
    TempFolder current;
    current.write("my:odd.frm", kOldMember);
    CurrentFolder inside(current.path());
    list("my:odd.frm");
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    EXPECT_EQ(current.read("my:odd.frm"), kNewMember);
    EXPECT_EQ(current.read("_Backup/my:odd.frm"), kOldMember);
}
#else
// On POSIX a colon that is no drive letter's, and a doubled backslash inside
// an entry, are parts of a relative path: the member lies below the project
// folder, never in the current folder, whose file of that name stays as it is.
TEST_F(ConversionRunTest, AColonOrDoubledBackslashInsideAnEntryIsRelative) {
    const struct {
        const char* entry;
        const char* file;    // below the project folder
        const char* backup;  // below the project folder
        const char* decoy;   // below the current folder
    } cases[] = {
        {"my:odd.frm", "my:odd.frm", "_Backup/my:odd.frm", "my:odd.frm"},
        {"Sub\\my:odd.frm", "Sub/my:odd.frm", "Sub/_Backup/my:odd.frm", "Sub/my:odd.frm"},
        {"Sub\\\\odd.frm", "Sub/odd.frm", "Sub/_Backup/odd.frm", "Sub/odd.frm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TempFolder dir;
        TempFolder current;
        dir.write("Demo.vbp", std::string("Type=Exe\r\nForm=") + c.entry + "\r\n");
        dir.write(c.file, kOldMember);
        current.write(c.decoy, kOldMember);
        CurrentFolder inside(current.path());
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry(c.entry, true);
        w.expectMessage(FinalReport(1), MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
        EXPECT_EQ(dir.read(c.file), kNewMember);
        EXPECT_EQ(dir.read(c.backup), kOldMember);
        EXPECT_EQ(current.read(c.decoy), kOldMember);
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(current.path()), {}),
                  std::string(c.decoy).find('/') == std::string::npos ? 1 : 2);
    }
}

// A project named relative to the current folder ("Demo.vbp", ".\Demo.vbp")
// is the same project as when named in full: a root-relative entry lies below
// its folder, not at the root of the file system.
TEST_F(ConversionRunTest, ARootRelativeEntryMeansTheSameHoweverTheProjectIsNamed) {
    const struct {
        const char* path;
        const char* folder;
    } namings[] = {{"Demo.vbp", ""}, {".\\Demo.vbp", ".\\"}, {nullptr, nullptr}};
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.path ? naming.path : "absolute");
        TempFolder dir;
        // The entry names the decoy when read from the root.
        const std::string entry = dir.internal("decoy\\v.frm");
        const std::string below = "proj/" + dir.path().relative_path().string() + "/decoy/v.frm";
        dir.write("proj/Demo.vbp", kOldReference + "\r\nForm=" + entry + "\r\n");
        dir.write(below, kOldMember);
        dir.write("decoy/v.frm", kOldMember);
        CurrentFolder inside(dir.path() / "proj");
        FakeWindows w;
        w.setProjectPath(naming.path ? naming.path : dir.internal("proj\\Demo.vbp"));
        w.setProjectFolder(naming.folder ? naming.folder : dir.internal("proj\\"));
        w.addEntry(entry, true);
        w.expectMessage(FinalReport(1), MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
        EXPECT_EQ(dir.read(below), kNewMember);
        EXPECT_EQ(dir.read("decoy/v.frm"), kOldMember);
        EXPECT_FALSE(dir.exists("decoy/_Backup"));
        EXPECT_EQ(dir.read("proj/Demo.vbp"), kNewReference + "\r\nForm=" + entry + "\r\n\r\n");
        EXPECT_EQ(dir.read("proj/_Backup/Demo.vbp"), kOldReference + "\r\nForm=" + entry + "\r\n");
    }
}
#endif

// A ticked entry with a NUL would name the file before the NUL: the run
// reports error 52 before anything on disk changes. An unticked one is no
// matter.
TEST_F(ConversionRunTest, ATickedEntryWithANulEndsTheRunBeforeAnyChange) {
    const std::string nulEntry = std::string("a") + '\0' + "b.frm";
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        TempFolder dir;
        const std::string project = kOldReference + "\r\nForm=" + nulEntry + "\r\nForm=c.frm\r\n";
        dir.write("Demo.vbp", project);
        dir.write("a", kOldMember);
        dir.write("c.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry(nulEntry, ticked);
        w.addEntry("c.frm", true);
        if (ticked) {
            w.expectMessage("Fehler: 52\r\nDateiname oder -nummer falsch", MsgAnswer::Ok);
            EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
            EXPECT_EQ(dir.read("Demo.vbp"), project);
            EXPECT_EQ(dir.read("c.frm"), kOldMember);
            EXPECT_FALSE(dir.exists("_Backup"));
            EXPECT_EQ(w.countCalls("loadProgress"), 0u);
        } else {
            w.expectMessage(FinalReport(1), MsgAnswer::Ok);
            EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
            EXPECT_EQ(dir.read("c.frm"), kNewMember);
        }
        EXPECT_EQ(dir.read("a"), kOldMember);
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
        EXPECT_EQ(w.pendingAnswers(), 0u);
    }
}

TEST_F(ConversionRunTest, AnEmptyEntryNamesTheProjectFolder) {
    for (bool backups : {true, false}) {
        SCOPED_TRACE(backups);
        TempFolder dir;
        dir.write("Demo.vbp", "Form=\r\n");
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("", true);
        w.setBackupChecked(backups);
        if (!backups) w.expectMessage(kMessage1, MsgAnswer::No);
        w.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: ", MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, backups ? RunEnding::ErrorReported : RunEnding::MemberFailed);
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
    }
}

TEST_F(ConversionRunTest, ProgressShowsWhichFileOfHowMany) {
    writeProject({"Form=a.frm", "Form=b.frm", "Form=c.frm"});
    for (const char* m : {"a.frm", "b.frm", "c.frm"}) m_dir.write(m, kCleanMember);
    list("a.frm");
    list("b.frm", false);
    list("c.frm");
    windows.expectMessage(FinalReport(0), MsgAnswer::Ok);
    RunConversion(windows);

    EXPECT_EQ(windows.callsStartingWith("setCountCaption:"),
              (std::vector<std::string>{"setCountCaption:Datei 1 von 2", "setCountCaption:Datei 1 von 2",
                                        "setCountCaption:Datei 2 von 2"}));
    EXPECT_EQ(windows.overallBarBox().tag(), "2");
    const auto& overall = windows.overallBarBox().drawings();
    ASSERT_EQ(overall.size(), 3u);
    EXPECT_FALSE(overall[0].filled);
    EXPECT_EQ(overall[1].text, "50 %");
    EXPECT_EQ(overall[2].text, "100 %");
    // The file caption is emptied before the window shows, then names each member.
    EXPECT_EQ(windows.callsStartingWith("setFileCaption:"),
              (std::vector<std::string>{"setFileCaption:", "setFileCaption:a.frm", "setFileCaption:c.frm"}));
    // The overall bar stands at 100 % while the last member is converted.
    const auto& calls = windows.calls();
    const auto lastFile = std::find(calls.begin(), calls.end(), "setFileCaption:c.frm");
    const auto full = std::find(calls.begin(), calls.end(), "overallBar.print:100 %");
    EXPECT_LT(full - calls.begin(), lastFile - calls.begin());
    // Set-up order: load, captions and blank bars, show, then disable the main window.
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(at("loadProgress"), at("setCountCaption:Datei 1 von 2"));
    EXPECT_LT(at("setFileCaption:"), at("showProgress"));
    EXPECT_LT(at("showProgress"), at("setMainEnabled:0"));
    expectIdle();
}

TEST_F(ConversionRunTest, AbortStopsTheRunWithoutReport) {
    // Pumps in a run of two members with old names: 1 = the run's pump for
    // member 1, 2 = the rewriter's first pump, then one per line (8 lines),
    // then one after the replacement (pump 11), then the run's pump for member 2.
    struct Case {
        const char* what;
        int abortAtPump;
        bool firstConverted;
    } cases[] = {
        {"before the first member", 1, false},
        {"during the first member", 5, false},
        {"after the first member was replaced", 11, true},
        {"at the run's pump for the second member", 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\n");
        dir.write("a.frm", kOldMember);
        dir.write("b.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.addEntry("b.frm", true);
        w.abortAtPump(c.abortAtPump);
        // No final report; what the run had changed is told.
        if (c.firstConverted) w.expectMessage(EarlyEndNote(1, true), MsgAnswer::Ok);
        const RunResult result = RunConversion(w);
        EXPECT_EQ(result.ending, RunEnding::Aborted);
        EXPECT_EQ(dir.read("a.frm"), c.firstConverted ? kNewMember : kOldMember);
        EXPECT_EQ(dir.read("b.frm"), kOldMember);
        EXPECT_TRUE(Module1::IsAbortRequested());
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
        EXPECT_FALSE(dir.exists("~form.tmp"));
        // The copy of an interrupted member stays.
        if (c.abortAtPump > 1 && c.abortAtPump < 12) {
            EXPECT_EQ(dir.read("_Backup/a.frm"), kOldMember);
        }
        // Stopped before the first member, the run never enters it: no caption
        // names it and no copy of it is made.
        if (c.abortAtPump == 1) {
            EXPECT_EQ(w.callsStartingWith("setFileCaption:"), std::vector<std::string>{"setFileCaption:"});
            EXPECT_FALSE(dir.exists("_Backup/a.frm"));
        }
        // Stopped anywhere in the first member, the run never moves on to the second.
        EXPECT_EQ(w.countCalls("setCountCaption:Datei 2 von 2"), c.abortAtPump < 12 ? 0u : 1u);

        // The next run starts normally and finishes the work.
        w.abortAtPump(0);
        w.expectMessage(kMessage3, MsgAnswer::Yes);
        w.expectMessage(FinalReport(c.firstConverted ? 1 : 2), MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::Completed);
        EXPECT_EQ(dir.read("a.frm"), kNewMember);
        EXPECT_EQ(dir.read("b.frm"), kNewMember);
        EXPECT_EQ(dir.read("_Backup/a.frm"), kOldMember);
        EXPECT_EQ(dir.read("_Backup/b.frm"), kOldMember);
    }
}

TEST_F(ConversionRunTest, AFailedMemberStopsTheRunAfterItsOwnReport) {
    writeProject({"Form=a.frm", "Form=b.frm"});
    m_dir.write("b.frm", kOldMember);
    test::MakeReadOnly(m_dir.write("a.frm", kOldMember));
    list("a.frm");
    list("b.frm");
    windows.setBackupChecked(false);
    windows.expectMessage(kMessage1, MsgAnswer::No);
    windows.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: a.frm", MsgAnswer::Ok);
    // The project file had changed already.
    windows.expectMessage(EarlyEndNote(1, false), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::MemberFailed);
    EXPECT_EQ(read("a.frm"), kOldMember);
    EXPECT_EQ(windows.countCalls("setCountCaption:Datei 2 von 2"), 0u);
    EXPECT_EQ(windows.countCalls("setFileCaption:b.frm"), 0u);
    // The member is as it was, so no temporary file of the run stays beside it.
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
    EXPECT_EQ(read("b.frm"), kOldMember);
    expectIdle();
}

TEST_F(ConversionRunTest, AnErrorInTheMemberLoopIsReported) {
    writeProject({"Form=a.frm", "Form=b.frm"});
    m_dir.write("a.frm", kOldMember);  // b.frm is missing
    list("a.frm");
    list("b.frm");
    windows.expectMessage("Fehler: 53\r\nDatei nicht gefunden\r\n\r\nDatei: b.frm\r\n\r\n" + EarlyEndNote(2, true),
                          MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::ErrorReported);
    EXPECT_EQ(read("a.frm"), kNewMember);  // converted before the error: stays
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember);
    EXPECT_FALSE(Module1::IsAbortRequested());
    expectIdle();
}

TEST_F(ConversionRunTest, AnErrorBeforeTheProgressWindowIsReported) {
    struct Case {
        const char* what;
        bool projectMissing;
    } cases[] = {{"project file missing", true}, {"project file read-only", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("a.frm", kOldMember);
        if (!c.projectMissing) test::MakeReadOnly(dir.write("Demo.vbp", kOldReference + "\r\nForm=a.frm\r\n"));
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.setBackupChecked(false);
        w.expectMessage(kMessage1, MsgAnswer::No);
        w.expectMessage(c.projectMissing ? "Fehler: 53\r\nDatei nicht gefunden\r\n\r\nDatei: Demo.vbp"
                                         : "Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: Demo.vbp",
                        MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
        EXPECT_EQ(w.countCalls("loadProgress"), 0u);
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_EQ(dir.read("a.frm"), kOldMember);
    }
}

TEST_F(ConversionRunTest, TheReferenceIsReplacedOrSupplemented) {
    for (bool allTicked : {true, false}) {
        SCOPED_TRACE(allTicked);
        TempFolder dir;
        const std::string project = "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\nForm=b.frm\r\n";
        dir.write("Demo.vbp", project);
        dir.write("a.frm", kOldMember);
        dir.write("b.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.addEntry("b.frm", allTicked);
        w.expectMessage(FinalReport(allTicked ? 2 : 1), MsgAnswer::Ok);
        RunConversion(w);
        const std::string expected = allTicked ? "Type=Exe\r\n" + kNewReference + "\r\nForm=a.frm\r\nForm=b.frm\r\n\r\n"
                                               : "Type=Exe\r\n" + kNewReference + "\r\n" + kOldReference +
                                                     "\r\nForm=a.frm\r\nForm=b.frm\r\n\r\n";
        EXPECT_EQ(dir.read("Demo.vbp"), expected);
        EXPECT_EQ(dir.read("_Backup/Demo.vbp"), project);  // taken before the update
        EXPECT_EQ(dir.read("b.frm"), allTicked ? kNewMember : kOldMember);
    }
}

TEST_F(ConversionRunTest, TheProjectCopyIsTakenAlsoWhenTheReferenceStays) {
    const std::string project = "Type=Exe\r\nForm=a.frm\r\n";
    m_dir.write("Demo.vbp", project);
    m_dir.write("a.frm", kCleanMember);
    PointAt(windows, m_dir);
    list("a.frm");
    windows.expectMessage(FinalReport(0), MsgAnswer::Ok);
    RunConversion(windows);
    EXPECT_EQ(read("_Backup/Demo.vbp"), project);
    EXPECT_EQ(read("Demo.vbp"), project);
}

// A later run must never destroy the only copy of an original source.
TEST_F(ConversionRunTest, ALaterRunKeepsTheEarlierBackupCopies) {
    writeProject({"Form=a.frm", "Form=Sub\\b.frm"});
    m_dir.write("a.frm", kOldMember);
    m_dir.write("Sub/b.frm", kOldMember);
    list("a.frm");
    list("Sub\\b.frm");
    windows.expectMessage(FinalReport(2), MsgAnswer::Ok);
    RunConversion(windows);
    // Second run over the converted members: unchanged now, copies stay.
    windows.expectMessage(kMessage3, MsgAnswer::Yes);
    windows.expectMessage(FinalReport(0), MsgAnswer::Ok);
    RunConversion(windows);
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember);
    EXPECT_EQ(read("Sub/_Backup/b.frm"), kOldMember);
    // Third run, stopped while an already converted member is being read.
    windows.expectMessage(kMessage3, MsgAnswer::Yes);
    windows.abortAtPump(windows.pumpCount() + 4);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::Aborted);
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember);
    EXPECT_EQ(read("Sub/_Backup/b.frm"), kOldMember);
    // No staging files are left behind beside the copies.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path() / "Sub" / "_Backup"), {}), 1);
}

TEST_F(ConversionRunTest, AFileListedTwiceKeepsTheCopyOfItsOriginal) {
    writeProject({"Form=a.frm", "Form=A.frm"});
    m_dir.write("a.frm", kOldMember);
    list("a.frm");
    list("a.frm");
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).changedCount, 1);
    EXPECT_EQ(read("a.frm"), kNewMember);
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember);
}

TEST_F(ConversionRunTest, AnEarlierCopyGivesWayWhenTheMemberIsRewrittenAgain) {
    // The user restored old names into a converted member: this run rewrites
    // it, and its copy now holds the member as it was before this rewrite.
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", kOldMember + "' again\r\n");
    m_dir.write("_Backup/a.frm", kOldMember);
    list("a.frm");
    windows.expectMessage(kMessage3, MsgAnswer::Yes);
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    RunConversion(windows);
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember + "' again\r\n");
}

// A run for some members and a later one for the rest: the second leaves the
// project file as the first left it, so its copy stays the original.
TEST_F(ConversionRunTest, ASubsetThenTheRestKeepsTheOriginalProjectFile) {
    writeProject({"Form=a.frm", "Form=b.frm"});
    m_dir.write("a.frm", kOldMember);
    m_dir.write("b.frm", kOldMember);
    list("a.frm", true);
    list("b.frm", false);
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    const std::string afterFirst = read("Demo.vbp");
    ASSERT_NE(afterFirst, projectText());

    windows.setTicked(0, false);
    windows.setTicked(1, true);
    windows.expectMessage(kMessage3, MsgAnswer::Yes);
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    EXPECT_EQ(read("Demo.vbp"), afterFirst);
    EXPECT_EQ(read("_Backup/Demo.vbp"), projectText());
    EXPECT_EQ(read("_Backup/b.frm"), kOldMember);
    for (const auto& entry : fs::directory_iterator(m_dir.path() / "_Backup"))
        EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
}

// An earlier copy that a run could not replace is found before the file it
// belongs to is touched: error 75 at the copy, the file as it was.
TEST_F(ConversionRunTest, AnEarlierCopyThatCannotBeReplacedStopsTheRunFirst) {
    struct Case {
        const char* what;
        const char* copy;  // below _Backup
        bool folder;       // a folder of that name, else a read-only file
    } cases[] = {
        {"read-only copy of the member", "a.frm", false},
        {"folder named as the member's copy", "a.frm", true},
        {"read-only copy of the project file", "Demo.vbp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string project = "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\n";
        dir.write("Demo.vbp", project);
        dir.write("a.frm", kOldMember);
        if (c.folder)
            fs::create_directories(dir.path() / "_Backup" / c.copy);
        else
            test::MakeReadOnly(dir.write(std::string("_Backup/") + c.copy, "earlier copy\r\n"));
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        if (!c.folder) w.expectMessage(kMessage3, MsgAnswer::Yes);  // a folder is no file there
        // The project file comes first: changed already when the member's copy is refused.
        const bool projectCopy = std::string(c.copy) == "Demo.vbp";
        w.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: " + std::string(c.copy) +
                            (projectCopy ? "" : "\r\n\r\n" + EarlyEndNote(1, true)),
                        MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
        EXPECT_EQ(dir.read("a.frm"), kOldMember);
        // The project file comes before the members.
        if (std::string(c.copy) == "Demo.vbp") {
            EXPECT_EQ(dir.read("Demo.vbp"), project);
        }
        if (!c.folder) {
            EXPECT_EQ(dir.read(std::string("_Backup/") + c.copy), "earlier copy\r\n");
        }
        for (const auto& entry : fs::directory_iterator(dir.path() / "_Backup"))
            EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
    }
}

const std::string kProjectBusy =
    "Das Projekt wird gerade von einem anderen Vorgang umgestellt.\r\nBitte warten Sie, bis dieser beendet ist.";

// While another run holds the project, a run stops before its first question
// with one message and changes nothing, whichever way the project is named.
TEST_F(ConversionRunTest, AProjectBeingConvertedIsNotConvertedTwice) {
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", kOldMember);
    fs::create_directory(m_dir.path() / "Sub");
    struct Case {
        const char* what;
        std::string heldAs;
    };
    std::vector<Case> cases = {
        {"the same path", m_dir.internal("Demo.vbp")},
        {"with a detour", m_dir.internal("Sub\\..\\Demo.vbp")},
        {"in another letter case", m_dir.internal("DEMO.VBP")},
    };
#ifndef _WIN32
    fs::create_directory_symlink(m_dir.path(), m_dir.path() / "Link");
    cases.push_back({"through a linked folder", m_dir.internal("Link\\Demo.vbp")});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows w;
        PointAt(w, m_dir);
        w.addEntry("a.frm", true);
        w.setBackupChecked(false);
        {
            const auto held = ProjectLock::tryTake(c.heldAs);
            ASSERT_NE(held, nullptr);
            w.expectMessage(kProjectBusy, MsgAnswer::Ok);
            const RunResult result = RunConversion(w);
            EXPECT_EQ(result.ending, RunEnding::ProjectBusy);
            EXPECT_EQ(w.calls(), (std::vector<std::string>{"setBackupChecked:0", "messageBox:" + kProjectBusy}));
            EXPECT_EQ(read("Demo.vbp"), projectText());
            EXPECT_EQ(read("a.frm"), kOldMember);
        }
        // Let go, the project is free again; the run's own lock went with the run.
        EXPECT_NE(ProjectLock::tryTake(m_dir.internal("Demo.vbp")), nullptr);
    }
    // A project of another name in the same folder has a lock of its own.
    const auto held = ProjectLock::tryTake(m_dir.internal("Other.vbp"));
    ASSERT_NE(held, nullptr);
    windows.setBackupChecked(false);
    list("a.frm");
    windows.expectMessage(kMessage1, MsgAnswer::No);
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    EXPECT_EQ(read("a.frm"), kNewMember);
}

// Temporary files that a run which has ended left behind (a killed run) are
// removed from the folders a later run works in; everything else stays.
TEST_F(ConversionRunTest, LeftoversOfEndedRunsAreRemoved) {
    writeProject({"Form=a.frm", "Module=Sub\\b.bas"});
    m_dir.write("a.frm", kOldMember);
    m_dir.write("Sub/b.bas", kOldMember);
    const std::string ended = std::string(kTemporaryPrefix) + std::string(24, '0') + "0badf00d-";
    ASSERT_TRUE(RunHasEnded(std::string(24, '0') + "0badf00d"));
    // Another run, alive while this one works.
    const std::string liveToken = std::string(24, '1') + "cafe0001";
    const auto live = RunLock::take(liveToken);
    ASSERT_NE(live, nullptr);
    ASSERT_FALSE(RunHasEnded(liveToken));
    const struct {
        std::string name;
        bool removed;
    } files[] = {
        {ended + "a.frm", true},
        {ended + "Demo.vbp", true},
        {"_Backup/" + ended + "a.frm", true},
        {"Sub/" + ended + "b.bas", true},
        {"Sub/_Backup/" + ended + "2-b.bas", true},
        // An earlier run of this very process that could not remove its file.
        {std::string(kTemporaryPrefix) + RunToken() + "-x.frm", true},
        // A live run's files.
        {std::string(kTemporaryPrefix) + liveToken + "-a.frm", false},
        {"_Backup/" + std::string(kTemporaryPrefix) + liveToken + "-a.frm", false},
        // Names a user's file could have, or of an older make.
        {"~form.tmp", false},
        {".~tvx-a.frm", false},
        {std::string(kTemporaryPrefix) + std::string(31, '0') + "g-a.frm", false},
        {std::string(kTemporaryPrefix) + std::string(32, '0') + "a.frm", false},
        {std::string(kTemporaryPrefix) + std::string(32, 'A') + "-a.frm", false},
    };
    for (const auto& f : files) m_dir.write(f.name, "left\r\n");
    list("Sub\\b.bas");
    list("a.frm");
    // Hidden files only: the backup folder counts as empty, no question.
    windows.expectMessage(FinalReport(2), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(exists(f.name), !f.removed);
        if (!f.removed) {
            EXPECT_EQ(read(f.name), "left\r\n");
        }
    }
    EXPECT_EQ(read("a.frm"), kNewMember);
    EXPECT_EQ(read("Sub/b.bas"), kNewMember);
}

#ifndef _WIN32
// A project file and a member shared with other projects through links: both
// links stay links, the files they name are converted where they lie, and the
// backup copies are ordinary files with the original content.
TEST_F(ConversionRunTest, LinkedProjectAndMemberStayLinks) {
    const std::string project = "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\n";
    m_dir.write("Shared/Real.vbp", project);
    m_dir.write("Shared/a.frm", kOldMember);
    fs::create_directory(m_dir.path() / "P");
    fs::create_symlink("../Shared/Real.vbp", m_dir.path() / "P" / "Demo.vbp");
    fs::create_symlink(m_dir.path() / "Shared" / "a.frm", m_dir.path() / "P" / "a.frm");
    windows.setProjectPath(m_dir.internal("P\\Demo.vbp"));
    windows.setProjectFolder(m_dir.internal("P\\"));
    list("a.frm");
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);

    EXPECT_TRUE(fs::is_symlink(m_dir.path() / "P" / "Demo.vbp"));
    EXPECT_TRUE(fs::is_symlink(m_dir.path() / "P" / "a.frm"));
    EXPECT_NE(read("Shared/Real.vbp").find("Tulvex2.dll"), std::string::npos);
    EXPECT_EQ(read("Shared/a.frm"), kNewMember);
    for (const char* copy : {"P/_Backup/Demo.vbp", "P/_Backup/a.frm"}) {
        SCOPED_TRACE(copy);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_dir.path() / copy)));
    }
    EXPECT_EQ(read("P/_Backup/Demo.vbp"), project);
    EXPECT_EQ(read("P/_Backup/a.frm"), kOldMember);
    for (const char* folder : {"P", "Shared", "P/_Backup"}) {
        for (const auto& entry : fs::directory_iterator(m_dir.path() / folder))
            EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
    }
}
#endif

// Passes everything to the real file system; right after the run has looked
// for the backup copy of "a.frm" and found none, another run on a project
// sharing the member does its work: it puts its copy of the original there
// and converts the member.
class AnotherRunMeanwhile final : public ForwardingFileSystem {
public:
    AnotherRunMeanwhile(const TempFolder& dir, std::string original, std::string converted)
        : m_dir(dir), m_original(std::move(original)), m_converted(std::move(converted)) {}

    bool isFile(const std::string& path) override {
        const bool answer = RealFiles().isFile(path);
        if (!m_done && path == m_dir.internal("_Backup\\a.frm")) {
            m_done = true;
            m_dir.write("_Backup/a.frm", m_original);
            m_dir.write("a.frm", m_converted);
        }
        return answer;
    }

    bool done() const { return m_done; }

private:
    const TempFolder& m_dir;
    std::string m_original;
    std::string m_converted;
    bool m_done = false;
};

// The other run's copy is the only copy of the original: the run that comes
// second neither puts its copy of the converted member in its place nor
// deletes it.
TEST_F(ConversionRunTest, ACopyAnotherRunMadeMeanwhileIsKept) {
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", kOldMember);
    list("a.frm");
    windows.expectMessage(FinalReport(0), MsgAnswer::Ok);
    AnotherRunMeanwhile files(m_dir, kOldMember, kNewMember);
    {
        ScopedFileSystem scope(files);
        EXPECT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    }
    ASSERT_TRUE(files.done());
    EXPECT_EQ(read("a.frm"), kNewMember);
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember);
    for (const auto& entry : fs::directory_iterator(m_dir.path() / "_Backup"))
        EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
}

// The record of the project "Demo.vbp" in `dir`.
RunRecord RecordOf(const TempFolder& dir) {
    return RunRecord::Load(RunRecord::PathFor(dir.internal("Demo.vbp"), dir.internal()), dir.internal());
}

// Every ending a restore can get to without a question: the copies are the
// record's, and whatever it reports is answered.
class AnsweringWindows final : public QuietWindows {
public:
    explicit AnsweringWindows(const TempFolder& dir) {
        setProject(dir.internal("Demo.vbp"), dir.internal());
        setBackupChecked(true);
    }
};

const std::string kLaterCall = "Sub Later()\r\n    Tulvex.Version\r\nEnd Sub\r\n";
const std::string kLaterCallConverted = "Sub Later()\r\n    Tulvex2.Version\r\nEnd Sub\r\n";

// Run, the user edits a converted file (new code with an old name in it), a
// later run converts it again, with "Ja" to overwriting backups: the copy
// under the file's own name stays the first original, which the first run's
// line of the record names; this run's copy goes under a name of its own
// beside it, which this run's line names.
TEST_F(ConversionRunTest, ALaterRunKeepsTheFirstOriginalOfAnEditedFile) {
    const std::string project = "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\nForm=Sub\\b.frm\r\n";
    const std::string both =
        "Type=Exe\r\n" + kNewReference + "\r\n" + kOldReference + "\r\nForm=a.frm\r\nForm=Sub\\b.frm\r\n\r\n";
    // The project file as the user put it back by hand, with a line of their own.
    const std::string projectEdited = project + "Name=\"Demo\"\r\n";
    const std::string projectEditedBoth = both.substr(0, both.size() - 2) + "Name=\"Demo\"\r\n\r\n";
    struct Case {
        const char* what;
        const char* file;        // the file edited between the runs
        const char* copyFolder;  // its backup folder
        std::string original;    // what the first run found
        std::string edited;      // what the second run finds
        std::string converted;   // what the second run makes of it
        bool firstRunTicksAll;   // the project file is replaced, else supplemented
    };
    const Case cases[] = {
        {"member in the project folder", "a.frm", "_Backup/", kOldMember, kNewMember + kLaterCall,
         kNewMember + kLaterCallConverted, true},
        {"member in a folder of its own", "Sub/b.frm", "Sub/_Backup/", kOldMember, kNewMember + kLaterCall,
         kNewMember + kLaterCallConverted, true},
        {"project file", "Demo.vbp", "_Backup/", project, projectEdited, projectEditedBoth, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", project);
        dir.write("a.frm", kOldMember);
        dir.write("Sub/b.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.addEntry("Sub\\b.frm", c.firstRunTicksAll);
        w.expectMessage(FinalReport(c.firstRunTicksAll ? 2 : 1), MsgAnswer::Ok);
        ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);
        const std::string firstResult = dir.read(c.file);

        dir.write(c.file, c.edited);
        w.expectMessage(kMessage3, MsgAnswer::Yes);
        w.expectMessage(FinalReport(std::string(c.file) == "Demo.vbp" ? 0 : 1), MsgAnswer::Ok);
        ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);

        const std::string name = fs::path(c.file).filename().string();
        const std::string ownCopy = std::string(c.copyFolder) + ".~tvx-vorher-1-" + name;
        EXPECT_EQ(dir.read(c.file), c.converted);
        EXPECT_EQ(dir.read(c.copyFolder + name), c.original);
        EXPECT_EQ(dir.read(ownCopy), c.edited);
        // Each run's line names its own copy, with the hashes of what it found and made.
        const RunRecord record = RecordOf(dir);
        std::vector<RecordedFile> lines;
        for (const auto& line : record.files())
            if (line.path == dir.internal(c.file)) lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].run, 1);
        EXPECT_EQ(lines[0].copy, dir.internal(c.copyFolder + name));
        EXPECT_EQ(lines[0].originalHash, Sha256Hex(c.original));
        EXPECT_EQ(lines[0].convertedHash, Sha256Hex(firstResult));
        EXPECT_EQ(lines[1].run, 2);
        EXPECT_EQ(lines[1].state, RecordedFile::State::Converted);
        EXPECT_EQ(lines[1].copy, dir.internal(ownCopy));
        EXPECT_EQ(lines[1].originalHash, Sha256Hex(c.edited));
        EXPECT_EQ(lines[1].convertedHash, Sha256Hex(c.converted));

        // A restore follows the newest line; the first original stays where
        // the first run's line finds it.
        AnsweringWindows restore(dir);
        for (const char* entry : {"a.frm", "Sub\\b.frm"}) restore.addEntry(entry);
        RunRestore(restore, {});
        EXPECT_EQ(dir.read(c.file), c.edited);
        EXPECT_EQ(dir.read(c.copyFolder + name), c.original);
    }
}

// The same with "Ja" to overwriting backups but a file that is its first
// original again (put back by hand): the copy under its name holds those very
// bytes and serves the new run's line too; no second copy is made.
TEST_F(ConversionRunTest, AFileBackToItsOriginalSharesTheFirstCopy) {
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", kOldMember);
    list("a.frm");
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    m_dir.write("a.frm", kOldMember);
    windows.expectMessage(kMessage3, MsgAnswer::Yes);
    windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
    ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    EXPECT_EQ(read("a.frm"), kNewMember);
    EXPECT_EQ(read("_Backup/a.frm"), kOldMember);
    for (const auto& entry : fs::directory_iterator(m_dir.path() / "_Backup"))
        EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
    const RunRecord record = RecordOf(m_dir);
    ASSERT_EQ(record.files().size(), 3u);  // the project file, and the member twice
    EXPECT_EQ(record.files()[2].run, 2);
    EXPECT_EQ(record.files()[2].copy, m_dir.internal("_Backup\\a.frm"));
    EXPECT_EQ(record.files()[2].originalHash, Sha256Hex(kOldMember));
}

// A later run that converts what an earlier run left of a file goes on with
// that run's line: the record keeps one line for the file, whose copy is the
// first original and whose hash is the newest result, so a restore gives the
// first original back. A double-byte character hides an old name from a run
// with code page 932 (its second byte is the name's first letter); a run with
// 1252 finds it.
TEST_F(ConversionRunTest, ALaterRunGoesOnWithTheLineOfTheRunBefore) {
    const std::string hidden = "    x = \"\x82Tulvex.Init\"\r\n";
    const std::string original = kOldMember + hidden;
    const std::string afterFirst = kNewMember + hidden;
    const std::string afterSecond = kNewMember + "    x = \"\x82Tulvex2.Init\"\r\n";
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", original);
    list("a.frm");
    {
        const RunCodePageScope japanese(932);
        windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
        ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    }
    ASSERT_EQ(read("a.frm"), afterFirst) << "932 found the hidden name";
    {
        const RunCodePageScope western(1252);
        windows.expectMessage(kMessage3, MsgAnswer::Yes);
        windows.expectMessage(FinalReport(1), MsgAnswer::Ok);
        ASSERT_EQ(RunConversion(windows).ending, RunEnding::Completed);
    }
    EXPECT_EQ(read("a.frm"), afterSecond);
    EXPECT_EQ(read("_Backup/a.frm"), original);
    for (const auto& entry : fs::directory_iterator(m_dir.path() / "_Backup"))
        EXPECT_FALSE(test::IsTemporaryName(entry.path().filename().string())) << entry.path();
    const RunRecord record = RecordOf(m_dir);
    std::vector<RecordedFile> lines;
    for (const auto& line : record.files())
        if (line.kind == RecordedFile::Kind::Member) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].run, 1);
    EXPECT_EQ(lines[0].originalHash, Sha256Hex(original));
    EXPECT_EQ(lines[0].convertedHash, Sha256Hex(afterSecond));

    AnsweringWindows restore(m_dir);
    restore.addEntry("a.frm");
    EXPECT_EQ(RunRestore(restore, {}).ending, RestoreEnding::Completed);
    EXPECT_EQ(read("a.frm"), original);
    EXPECT_EQ(read("Demo.vbp"), projectText());
}

const std::string kTwoMembers = "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\nForm=b.frm\r\n";
const std::string kTwoMembersNew = "Type=Exe\r\n" + kNewReference + "\r\nForm=a.frm\r\nForm=b.frm\r\n\r\n";
const std::string kTwoMembersBoth =
    "Type=Exe\r\n" + kNewReference + "\r\n" + kOldReference + "\r\nForm=a.frm\r\nForm=b.frm\r\n\r\n";

// A run with every entry ticked that ends before every member is converted
// (an error, an abort, a member's failure) leaves the project file with both
// references, as a run over some of the members does, and its record says
// so; the message it ends with names the file and tells what had changed. A
// run that did convert every member keeps the new reference alone.
TEST_F(ConversionRunTest, ARunThatEndsEarlyLeavesBothReferences) {
    enum class Stop { MissingFirst, AbortBeforeSecond, SecondFails, AbortAfterLast, None };
    struct Case {
        const char* what;
        Stop stop;
        RunEnding ending;
        std::string project;                // afterwards
        std::vector<std::string> messages;  // after the questions
    };
    const Case cases[] = {
        {"the first member's folder is missing",
         Stop::MissingFirst,
         RunEnding::ErrorReported,
         kTwoMembersBoth,
         {"Fehler: 76\r\nPfad nicht gefunden\r\n\r\nDatei: a.frm\r\n\r\n" + EarlyEndNote(1, true)}},
        {"aborted before the second member",
         Stop::AbortBeforeSecond,
         RunEnding::Aborted,
         kTwoMembersBoth,
         {EarlyEndNote(2, true)}},
        {"the second member fails",
         Stop::SecondFails,
         RunEnding::MemberFailed,
         kTwoMembersBoth,
         {"Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: b.frm", EarlyEndNote(2, false)}},
        {"aborted once the last member was replaced",
         Stop::AbortAfterLast,
         RunEnding::Aborted,
         kTwoMembersNew,
         {EarlyEndNote(3, true)}},
        {"not stopped", Stop::None, RunEnding::Completed, kTwoMembersNew, {FinalReport(2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", kTwoMembers);
        dir.write("b.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        // The first entry names a folder that is not there (a module shared
        // from another repository), or a.frm.
        if (c.stop == Stop::MissingFirst) {
            w.addEntry("Shared\\a.frm", true);
        } else {
            dir.write("a.frm", kOldMember);
            w.addEntry("a.frm", true);
        }
        w.addEntry("b.frm", true);
        if (c.stop == Stop::SecondFails) {
            test::MakeReadOnly(dir.path() / "b.frm");
            w.setBackupChecked(false);
            w.expectMessage(kMessage1, MsgAnswer::No);
        }
        // Pumps: 1 the run's for a.frm, 2 the rewriter's first, 3 to 10 one a
        // line, 11 after the replacement, 12 the run's for b.frm, 13 to 22
        // b.frm's as a.frm's.
        if (c.stop == Stop::AbortBeforeSecond) w.abortAtPump(12);
        if (c.stop == Stop::AbortAfterLast) w.abortAtPump(22);
        for (const auto& message : c.messages) w.expectMessage(message, MsgAnswer::Ok);
        const RunResult result = RunConversion(w);
        EXPECT_EQ(result.ending, c.ending);
        EXPECT_EQ(dir.read("Demo.vbp"), c.project);
        if (c.stop == Stop::AbortAfterLast) {
            EXPECT_EQ(dir.read("b.frm"), kNewMember);
        }
        // The record's line tells the form the run left and its hash.
        const RunRecord record = RecordOf(dir);
        ASSERT_FALSE(record.files().empty());
        const RecordedFile& line = record.files().front();
        ASSERT_EQ(line.kind, RecordedFile::Kind::Project);
        EXPECT_EQ(line.state, RecordedFile::State::Converted);
        EXPECT_EQ(line.convertedHash, Sha256Hex(c.project));
        EXPECT_EQ(line.bothReferences, c.project == kTwoMembersBoth);
        // Every member the run converted has its line, also one an abort came
        // right after: a restore finds it.
        for (const char* member : {"a.frm", "b.frm"}) {
            if (!dir.exists(member) || dir.read(member) != kNewMember) continue;
            const auto recorded = std::find_if(record.files().begin(), record.files().end(), [&](const auto& f) {
                return f.path == dir.internal(member) && f.state == RecordedFile::State::Converted;
            });
            ASSERT_NE(recorded, record.files().end()) << member;
            if (c.stop != Stop::SecondFails) {
                EXPECT_EQ(recorded->convertedHash, Sha256Hex(kNewMember)) << member;
            }
        }
        if (c.stop != Stop::SecondFails) {
            EXPECT_EQ(dir.read("_Backup/Demo.vbp"), kTwoMembers);
        }
        // The box after an abort or a failure is one of information, with a title.
        if (c.ending == RunEnding::Aborted || c.ending == RunEnding::MemberFailed) {
            EXPECT_EQ(w.messages().back().style(), 64);
            EXPECT_EQ(w.messages().back().title, std::optional<std::string>("Konvertierung abgebrochen"));
        }
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
        EXPECT_EQ(w.pendingAnswers(), 0u);
    }
}

// A project file that an earlier run left with both references (it stopped
// early, or it converted some of the members) is finished by a run that
// converts every member: the old reference goes, as after one run over all,
// and the earlier run's line of the record goes on with it, so a restore
// still finds the original in its copy. A file changed since, a run that
// does not tick every entry and a run that stops early leave it as it is.
TEST_F(ConversionRunTest, ARunOverEveryMemberFinishesWhatAnEarlierRunBegan) {
    enum class Before { StoppedAtAMissingMember, SomeMembers };
    enum class Then { AllConverted, EditedSince, NotAllTicked, StopsAgain };
    struct Case {
        const char* what;
        Before before;
        Then then;
        bool finished;
    };
    const Case cases[] = {
        {"after a stop", Before::StoppedAtAMissingMember, Then::AllConverted, true},
        {"after a run over some members", Before::SomeMembers, Then::AllConverted, true},
        {"edited since", Before::StoppedAtAMissingMember, Then::EditedSince, false},
        {"not every entry ticked", Before::SomeMembers, Then::NotAllTicked, false},
        {"stopped again", Before::StoppedAtAMissingMember, Then::StopsAgain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", kTwoMembers);
        dir.write("a.frm", kOldMember);
        if (c.before == Before::SomeMembers) dir.write("b.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.addEntry("b.frm", c.before == Before::StoppedAtAMissingMember);
        w.expectMessage(MsgAnswer::Ok);
        RunConversion(w);
        ASSERT_EQ(dir.read("Demo.vbp"), kTwoMembersBoth);

        if (c.then != Then::StopsAgain) dir.write("b.frm", kOldMember);
        std::string project = kTwoMembersBoth;
        if (c.then == Then::EditedSince) dir.write("Demo.vbp", project += "Name=\"Demo\"\r\n");
        w.setTicked(1, c.then != Then::NotAllTicked);
        w.expectMessage(kMessage3, MsgAnswer::Yes);
        w.expectMessage(MsgAnswer::Ok);
        RunConversion(w);
        EXPECT_EQ(dir.read("Demo.vbp"), c.finished ? kTwoMembersNew : project);
        // One line for the project file, the first run's, with what is there now.
        const RunRecord record = RecordOf(dir);
        std::vector<RecordedFile> lines;
        for (const auto& line : record.files())
            if (line.kind == RecordedFile::Kind::Project) lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].run, 1);
        EXPECT_EQ(lines[0].bothReferences, !c.finished);
        if (c.then != Then::EditedSince) {
            EXPECT_EQ(lines[0].convertedHash, Sha256Hex(dir.read("Demo.vbp")));
        }
        EXPECT_EQ(dir.read("_Backup/Demo.vbp"), kTwoMembers);
        if (!c.finished) continue;
        AnsweringWindows restore(dir);
        for (const char* entry : {"a.frm", "b.frm"}) restore.addEntry(entry);
        EXPECT_EQ(RunRestore(restore, {}).ending, RestoreEnding::Completed);
        EXPECT_EQ(dir.read("Demo.vbp"), kTwoMembers);
        EXPECT_EQ(dir.read("a.frm"), kOldMember);
        EXPECT_EQ(dir.read("b.frm"), kOldMember);
    }
}

// An ending that changed nothing tells nothing more than before.
TEST_F(ConversionRunTest, AnEarlyEndThatChangedNothingTellsNothingMore) {
    writeProject({"Form=a.frm"});
    m_dir.write("a.frm", kOldMember);
    test::MakeReadOnly(m_dir.path() / "Demo.vbp");
    list("a.frm");
    windows.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: Demo.vbp", MsgAnswer::Ok);
    EXPECT_EQ(RunConversion(windows).ending, RunEnding::ErrorReported);
    // Aborted before the first member, with a project file that has no reference to change.
    TempFolder dir;
    dir.write("Demo.vbp", "Form=a.frm\r\n");
    dir.write("a.frm", kOldMember);
    FakeWindows w;
    PointAt(w, dir);
    w.addEntry("a.frm", true);
    w.abortAtPump(1);
    EXPECT_EQ(RunConversion(w).ending, RunEnding::Aborted);
    EXPECT_EQ(w.countCalls("messageBox:"), 0u);
}

// The run's errors name the file they concern, as the rewriter's own do.
TEST_F(ConversionRunTest, AnErrorReportNamesItsFile) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> setUp;
        std::string message;
    };
    const Case cases[] = {
        {"the project file cannot be read", [](const TempFolder& dir) { fs::remove(dir.path() / "Demo.vbp"); },
         "Fehler: 53\r\nDatei nicht gefunden\r\n\r\nDatei: Demo.vbp"},
        {"a folder holds the record's name",
         [](const TempFolder& dir) { fs::create_directories(dir.path() / "_Backup" / ".~tvx-protokoll-Demo.vbp.txt"); },
         "Fehler: 58\r\nDatei existiert bereits\r\n\r\nDatei: .~tvx-protokoll-Demo.vbp.txt"},
        {"a member is missing, its copy fails", [](const TempFolder& dir) { fs::remove(dir.path() / "Sub" / "b.frm"); },
         "Fehler: 53\r\nDatei nicht gefunden\r\n\r\nDatei: b.frm\r\n\r\n" + EarlyEndNote(2, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", kTwoMembers);
        dir.write("a.frm", kOldMember);
        dir.write("Sub/b.frm", kOldMember);
        c.setUp(dir);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.addEntry("Sub\\b.frm", true);
        w.expectMessage(c.message, MsgAnswer::Ok);
        EXPECT_EQ(RunConversion(w).ending, RunEnding::ErrorReported);
        EXPECT_EQ(w.pendingAnswers(), 0u);
    }
}

// The wizard counts its entries again once the run's files are on the disk,
// before the run's last message, in every ending after the run began to
// change files; a run that ends before changes nothing and counts nothing.
TEST_F(ConversionRunTest, SettledComesBeforeTheLastMessage) {
    enum class Ending { Completed, Error, Abort, Cancel };
    struct Case {
        const char* what;
        Ending ending;
        bool settles;
    };
    const Case cases[] = {
        {"completed", Ending::Completed, true},
        {"an error", Ending::Error, true},
        {"an abort", Ending::Abort, true},
        {"cancelled at the backup prompt", Ending::Cancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", kTwoMembers);
        dir.write("a.frm", kOldMember);
        if (c.ending != Ending::Error) dir.write("b.frm", kOldMember);
        FakeWindows w;
        PointAt(w, dir);
        w.addEntry("a.frm", true);
        w.addEntry("b.frm", true);
        if (c.ending == Ending::Cancel) {
            w.setBackupChecked(false);
            w.expectMessage(kMessage1, MsgAnswer::Cancel);
        } else {
            w.expectMessage(MsgAnswer::Ok);
        }
        if (c.ending == Ending::Abort) w.abortAtPump(12);
        std::optional<std::size_t> settledAt;
        bool fileConverted = false;
        RunConversion(w, [&] {
            settledAt = w.calls().size();
            fileConverted = dir.read("a.frm") == kNewMember;
        });
        ASSERT_EQ(settledAt.has_value(), c.settles);
        if (!c.settles) continue;
        EXPECT_TRUE(fileConverted);
        const auto& calls = w.calls();
        const auto box = std::find_if(calls.begin(), calls.end(),
                                      [](const std::string& call) { return call.starts_with("messageBox:"); });
        ASSERT_NE(box, calls.end());
        EXPECT_EQ(*settledAt, static_cast<std::size_t>(box - calls.begin()));
    }
}

// A backup folder that the run made and left empty goes again before the run
// ends; one it did not make, or that holds anything, stays.
TEST_F(ConversionRunTest, EmptyBackupFoldersTheRunMadeGoAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        bool backups;
        std::function<void(const TempFolder&)> setUp;
        std::vector<std::string> stay;  // folders
        std::vector<std::string> gone;
    };
    const auto noSetUp = [](const TempFolder&) {};
    const Case cases[] = {
        {"a member that needs nothing", {"Sub\\clean.frm"}, true, noSetUp, {"_Backup"}, {"Sub/_Backup"}},
        {"a member that is missing", {"Sub\\gone.frm"}, true, noSetUp, {"_Backup"}, {"Sub/_Backup"}},
        {"a converted member keeps its copy's folder", {"Sub\\a.frm"}, true, noSetUp, {"_Backup", "Sub/_Backup"}, {}},
        {"a folder that was there before",
         {"Sub\\clean.frm"},
         true,
         [](const TempFolder& dir) { fs::create_directories(dir.path() / "Sub" / "_Backup"); },
         {"_Backup", "Sub/_Backup"},
         {}},
        {"no backups and no change: the root goes too", {"clean.frm"}, false, noSetUp, {}, {"_Backup"}},
        {"no backups, a change: the root keeps the record", {"a.frm"}, false, noSetUp, {"_Backup"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", "Type=Exe\r\n");  // no reference: the project file stays as it is
        for (const char* member : {"a.frm", "Sub/a.frm"}) dir.write(member, kOldMember);
        for (const char* member : {"clean.frm", "Sub/clean.frm"}) dir.write(member, kCleanMember);
        c.setUp(dir);
        FakeWindows w;
        PointAt(w, dir);
        for (const auto& entry : c.entries) w.addEntry(entry, true);
        w.setBackupChecked(c.backups);
        if (!c.backups) w.expectMessage(kMessage1, MsgAnswer::No);
        w.expectMessage(MsgAnswer::Ok);
        RunConversion(w);
        for (const auto& folder : c.stay) EXPECT_TRUE(fs::is_directory(dir.path() / folder)) << folder;
        for (const auto& folder : c.gone) EXPECT_FALSE(fs::exists(dir.path() / folder)) << folder;
    }
}

// What the result names: the backup copies that lie on the disk after the
// run, each once (never a staged file, never a copy the run deleted again),
// and the record when the run wrote one and it stayed.
TEST(RunResultOfARun, NamesTheCopiesOnTheDiskAndTheRecordItWrote) {
    enum class Stop { None, BeforeSecond, NothingTicked };
    struct Case {
        const char* what;
        std::string project;
        bool backups;
        Stop stop;
        RunEnding ending;
        std::vector<std::string> copies;  // below the project folder
        bool record;
    };
    const std::string withReference = "Type=Exe\r\n" + kOldReference + "\r\n";
    const Case cases[] = {
        {"a whole run: the clean member's copy went again, the member listed twice has one",
         withReference,
         true,
         Stop::None,
         RunEnding::Completed,
         {"_Backup\\Demo.vbp", "_Backup\\a.frm", "Sub\\_Backup\\b.frm"},
         true},
        {"stopped before the second member",
         withReference,
         true,
         Stop::BeforeSecond,
         RunEnding::Aborted,
         {"_Backup\\Demo.vbp", "_Backup\\a.frm"},
         true},
        {"without backups", withReference, false, Stop::None, RunEnding::Completed, {}, true},
        {"nothing changed: the record went again",
         "Type=Exe\r\n",
         true,
         Stop::None,
         RunEnding::Completed,
         {"_Backup\\Demo.vbp"},
         false},
        {"ended at a question, beside an earlier run's record and copies",
         withReference,
         true,
         Stop::NothingTicked,
         RunEnding::NothingTicked,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Demo.vbp", c.project);
        for (const char* member : {"a.frm", "Sub/b.frm"})
            dir.write(member, c.project == withReference ? kOldMember : kCleanMember);
        dir.write("c.bas", kCleanMember);
        FakeWindows w;
        PointAt(w, dir);
        for (const char* entry : {"a.frm", "c.bas", "a.frm", "Sub\\b.frm"}) w.addEntry(entry, true);
        if (c.stop == Stop::NothingTicked) {
            w.expectMessage(MsgAnswer::Ok);
            ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);
            ASSERT_TRUE(fs::exists(dir.path() / "_Backup" / "a.frm"));
            ASSERT_TRUE(RecordOf(dir).existed());
            for (int i = 0; i < w.entryCount(); ++i) w.setTicked(i, false);
        }
        w.setBackupChecked(c.backups);
        if (!c.backups) w.expectMessage(kMessage1, MsgAnswer::No);
        if (c.stop == Stop::BeforeSecond) {
            // At the pump right after the count names the second entry.
            w.setPumpHandler([&w](int, PumpPoint) {
                if (w.countCalls("setCountCaption:Datei 2 von 4") > 0) Module1::SetAbortRequested(true);
            });
        }
        w.expectMessage(MsgAnswer::Ok);
        const RunResult result = RunConversion(w);
        EXPECT_EQ(result.ending, c.ending);

        std::vector<std::string> expected;
        for (const auto& copy : c.copies) expected.push_back(dir.internal(copy));
        EXPECT_EQ(result.backupCopies, expected);
        for (const auto& copy : result.backupCopies) EXPECT_TRUE(FileExists(copy)) << copy;
        const std::string record = RunRecord::PathFor(dir.internal("Demo.vbp"), dir.internal());
        EXPECT_EQ(result.recordPath, c.record ? record : std::string());
        if (c.record) {
            EXPECT_TRUE(FileExists(record));
        }
    }
}

#ifndef _WIN32
// Through links the copies lie beside the links, in the project's own
// backup folders, and the result names them there.
TEST(RunResultOfARun, NamesTheCopiesOfLinkedFilesBesideTheLinks) {
    TempFolder dir;
    dir.write("Shared/Real.vbp", "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\n");
    dir.write("Shared/a.frm", kOldMember);
    fs::create_directory(dir.path() / "P");
    fs::create_symlink("../Shared/Real.vbp", dir.path() / "P" / "Demo.vbp");
    fs::create_symlink(dir.path() / "Shared" / "a.frm", dir.path() / "P" / "a.frm");
    FakeWindows w;
    w.setProjectPath(dir.internal("P\\Demo.vbp"));
    w.setProjectFolder(dir.internal("P\\"));
    w.addEntry("a.frm", true);
    w.expectMessage(FinalReport(1), MsgAnswer::Ok);
    const RunResult result = RunConversion(w);
    ASSERT_EQ(result.ending, RunEnding::Completed);
    EXPECT_EQ(result.backupCopies,
              (std::vector<std::string>{dir.internal("P\\_Backup\\Demo.vbp"), dir.internal("P\\_Backup\\a.frm")}));
    EXPECT_EQ(result.recordPath, RunRecord::PathFor(dir.internal("P\\Demo.vbp"), dir.internal("P\\")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "P" / "_Backup" / "a.frm")));
}
#endif

}  // namespace
}  // namespace tulvex
