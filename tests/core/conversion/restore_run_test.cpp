/*
 * Converts a small project in a temporary folder with RunConversion, takes it back with
 * RunRestore, and compares the files' bytes and the wording of the messages. The project and its
 * helpers live in Scene, which is either the base of the fixture or built anew for each row of a
 * test's table. A test converts first, since a restore works from the copies that run left, and
 * may then edit, delete or lock something. Expected messages and aborts are set on the fake window
 * before the restore starts. One test needs no project and checks the report text from a hand-made
 * result.
 */
#include "conversion/restore_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "conversion/abort_requested.h"
#include "conversion/conversion_run.h"
#include "platform/files.h"
#include "platform/run_lock.h"
#include "support/fake_windows.h"
#include "conversion/quiet_windows.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

// Old names in mixed letter case, so that a run changes a.frm and b.bas. kClean has none, which is
// why counts of restored members stop at 2 although the project has three.
const std::string kOld = "Attribute VB_Name = \"A\"\r\nSub Go(): Tulvex.PopUp 1: tulvex.init: End Sub\r\n";
const std::string kOldB = "Attribute VB_Name = \"B\"\r\nDim s As TULVEX.TulvexMenuStyle\r\n";
const std::string kClean = "Attribute VB_Name = \"C\"\r\nPrivate x As Long\r\n";
const std::string& kOldReference = test::kOldReferenceLine;
// One member lies in a subfolder, so its copy goes to that folder's own _Backup and not to the
// project's.
const std::string kProject =
    "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\nModule=B; Sub\\b.bas\r\nClass=C; c.cls\r\n";

// The report counts the members; the project file is named on a line of its own.
std::string Report(int restored) { return std::to_string(restored) + " Datei(en) wurde(n) wiederhergestellt."; }
// The first line is expected once no converted member is left and the project file gets its
// original back. The other is expected while some member still uses the new names, so that both
// references have to stay.
const std::string kProjectBack = "\r\nProjektdatei wiederhergestellt: Demo.vbp";
const std::string kProjectBoth = "\r\nProjektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): Demo.vbp";

// "Demo.vbp" with a.frm, Sub\b.bas (old names) and c.cls (none), converted by
// runs that tick the given entries, one run per list.
class Scene {
public:
    Scene() {
        m_dir.write("Demo.vbp", kProject);
        m_dir.write("a.frm", kOld);
        m_dir.write("Sub/b.bas", kOldB);
        m_dir.write("c.cls", kClean);
    }

    // The names in the list are compared as text with the entries, so they need the backslash:
    // "Sub/b.bas" would tick nothing. The failing ASSERT leaves only this helper and the calling
    // test goes on, so its later checks may then fail as well.
    void convert(const std::vector<std::string>& ticked) {
        QuietWindows w;
        w.setProject(m_dir.internal("Demo.vbp"), m_dir.internal());
        // The restores below read these copies; without them there is nothing to put back.
        w.setBackupChecked(true);
        for (const char* entry : {"a.frm", "c.cls", "Sub\\b.bas"})
            w.addEntry(entry, std::find(ticked.begin(), ticked.end(), entry) != ticked.end());
        ASSERT_EQ(RunConversion(w).ending, RunEnding::Completed);
    }

    // Sets no entries: a restore has to find its members without the window's list.
    void pointAt(FakeWindows& w) const {
        w.setProjectPath(m_dir.internal("Demo.vbp"));
        w.setProjectFolder(m_dir.internal());
    }

    // For restores that end with a report. The message is queued before the run because the answer
    // is needed while RunRestore is still working. With default settings no question comes first,
    // so the report is the one message expected. Whatever the outcome, the main window must be
    // usable again and the progress window gone.
    RestoreResult restore(const RestoreSettings& settings, const std::string& report) {
        FakeWindows w;
        pointAt(w);
        w.expectMessage(report, MsgAnswer::Ok);
        RestoreResult result = RunRestore(w, settings);
        EXPECT_TRUE(w.mainEnabled());
        EXPECT_FALSE(w.progressLoaded());
        return result;
    }

    void expectOriginals() const {
        EXPECT_EQ(m_dir.read("Demo.vbp"), kProject);
        EXPECT_EQ(m_dir.read("a.frm"), kOld);
        EXPECT_EQ(m_dir.read("Sub/b.bas"), kOldB);
        EXPECT_EQ(m_dir.read("c.cls"), kClean);
    }

    // Public, so that tests which build a Scene of their own can reach the folder too.
    TempFolder m_dir;
};

// googletest builds a new fixture for each TEST_F, so each of them starts with an unconverted
// project.
class RestoreRunTest : public ::testing::Test, protected Scene {};

TEST(RestoreRun, EveryConvertedFileGetsItsOriginalBack) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> runs;
        // Members only. In the first row three are ticked, but c.cls had nothing to change, which
        // leaves 2; the project file is not counted.
        int restored;
    } cases[] = {
        {"one run over all", {{"a.frm", "c.cls", "Sub\\b.bas"}}, 2},
        {"a subset only", {{"a.frm"}}, 1},
        {"a subset, then the rest", {{"a.frm"}, {"c.cls", "Sub\\b.bas"}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        // In the row with two runs the second one finds a project file that is already converted.
        // It must not copy that over the first run's copy, or the original checked for in _Backup
        // below would be lost.
        for (const auto& run : c.runs) s.convert(run);
        // Makes sure the run changed something; otherwise the comparison with the originals would
        // hold even if the restore did nothing.
        ASSERT_NE(s.m_dir.read("a.frm"), kOld);

        const RestoreResult result = s.restore({}, Report(c.restored) + kProjectBack);
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        EXPECT_EQ(result.restoredCount, c.restored);
        s.expectOriginals();
        // The copies stay.
        EXPECT_EQ(s.m_dir.read("_Backup/a.frm"), kOld);
        EXPECT_EQ(s.m_dir.read("_Backup/Demo.vbp"), kProject);
        // A second restore finds nothing to do.
        EXPECT_EQ(s.restore({}, Report(0)).restoredCount, 0);
    }
}

TEST_F(RestoreRunTest, AProjectWhoseRunChangedNothingRestoresNothing) {
    // Overwritten before the run, so that it meets neither an old name nor an old reference. The
    // report then is the bare count of 0, with no line for the project file.
    m_dir.write("a.frm", kClean);
    m_dir.write("Sub/b.bas", kClean);
    m_dir.write("Demo.vbp", "Type=Exe\r\nForm=a.frm\r\n");
    convert({"a.frm"});
    EXPECT_EQ(RestorableFileCount(m_dir.internal("Demo.vbp"), {"a.frm", "c.cls", "Sub\\b.bas"}), 0);
    EXPECT_EQ(restore({}, Report(0)).restoredCount, 0);
    EXPECT_EQ(m_dir.read("Demo.vbp"), "Type=Exe\r\nForm=a.frm\r\n");
}

// An edited member is named and left alone; the project file then keeps the
// new reference beside the old one, since that member still uses it. Forced,
// the edited member is kept in its backup folder and restored too.
TEST_F(RestoreRunTest, AnEditedMemberIsLeftAloneUnlessForced) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    // The run's own output plus one line, so the file matches neither what the run wrote nor the
    // original.
    const std::string edited = m_dir.read("Sub/b.bas") + "' my edit\r\n";
    m_dir.write("Sub/b.bas", edited);
    EXPECT_EQ(RestorableFileCount(m_dir.internal("Demo.vbp"), {"a.frm", "c.cls", "Sub\\b.bas"}), 2);

    const RestoreResult left =
        restore({}, Report(1) + kProjectBoth +
                        "\r\n\r\nSeit der Umstellung geändert und daher nicht wiederhergestellt:\r\nSub\\b.bas");
    EXPECT_EQ(left.restoredCount, 1);
    ASSERT_EQ(left.leftAlone.size(), 1u);
    EXPECT_EQ(LeftAloneLine(left.leftAlone[0]), "Nicht wiederhergestellt, seit der Umstellung geändert: Sub\\b.bas");
    EXPECT_EQ(m_dir.read("a.frm"), kOld);
    EXPECT_EQ(m_dir.read("Sub/b.bas"), edited);
    // Compared byte for byte: the new reference stands before the old one, and the text ends in an
    // extra empty line that kProject does not have.
    const std::string twoReferences = "Type=Exe\r\n" + test::kNewReferenceLine + "\r\n" + kOldReference +
                                      "\r\nForm=a.frm\r\nModule=B; Sub\\b.bas\r\nClass=C; c.cls\r\n\r\n";
    EXPECT_EQ(m_dir.read("Demo.vbp"), twoReferences);

    RestoreSettings force;
    force.force = true;
    // a.frm is back since the first restore, so the count is 1 again, now for b.bas. With no
    // converted member left, the project file returns to its original instead of keeping both
    // references.
    const RestoreResult forced =
        restore(force, Report(1) + kProjectBack +
                           "\r\nVorher aufbewahrt: Sub\\b.bas unter Sub\\_Backup\\.~tvx-bearbeitet-1-b.bas");
    EXPECT_EQ(forced.restoredCount, 1);  // the member; the project file is named apart
    expectOriginals();
    // The edited text gets a name of its own beside the copy of the original, so neither
    // overwrites the other.
    EXPECT_EQ(m_dir.read("Sub/_Backup/.~tvx-bearbeitet-1-b.bas"), edited);
    EXPECT_EQ(m_dir.read("Sub/_Backup/b.bas"), kOldB);
}

TEST_F(RestoreRunTest, ChosenEntriesOnlyAndTheProjectFileFitsTheRest) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    RestoreSettings only;
    // An empty list, as in the default settings, stands for the whole project. With a.frm alone,
    // b.bas stays converted and still needs the new reference.
    only.onlyEntries = {"a.frm"};
    EXPECT_EQ(restore(only, Report(1) + kProjectBoth).restoredCount, 1);
    EXPECT_EQ(m_dir.read("a.frm"), kOld);
    EXPECT_NE(m_dir.read("Sub/b.bas"), kOldB);
    EXPECT_NE(m_dir.read("Demo.vbp").find(kOldReference), std::string::npos);
    EXPECT_NE(m_dir.read("Demo.vbp").find("Tulvex2.dll"), std::string::npos);
    // The rest later: the project file gets its original back.
    EXPECT_EQ(restore({}, Report(1) + kProjectBack).restoredCount, 1);
    expectOriginals();
}

TEST_F(RestoreRunTest, TheQuestionSaysHowManyAndANoChangesNothing) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    const std::string before = m_dir.read("a.frm");
    FakeWindows w;
    pointAt(w);
    RestoreSettings asking;
    asking.ask = RestoreSettings::Ask::BeforeRestoring;
    // The question counts the two changed members, a.frm and b.bas, and names the project file
    // apart, just as the report does.
    w.expectMessage(
        "Sollen 2 Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?\r\n"
        "Die Projektdatei Demo.vbp wird ebenfalls wiederhergestellt.\r\n"
        "Die Sicherungskopien bleiben erhalten.",
        MsgAnswer::No);
    EXPECT_EQ(RunRestore(w, asking).ending, RestoreEnding::Cancelled);
    EXPECT_EQ(m_dir.read("a.frm"), before);
    // A "Nein" has to take effect before the progress window is loaded.
    EXPECT_EQ(w.countCalls("loadProgress"), 0u);
    ASSERT_EQ(w.messages().size(), 1u);
    EXPECT_EQ(w.messages()[0].title, std::optional<std::string>("Wiederherstellen"));
    EXPECT_EQ(w.messages()[0].style(), 4 + 32);
    // Esc or the close box, whatever the platform's box reports for them, is "Nein".
    w.expectClosed(w.messages()[0].text);
    EXPECT_EQ(RunRestore(w, asking).ending, RestoreEnding::Cancelled);
    EXPECT_EQ(m_dir.read("a.frm"), before);
    EXPECT_EQ(w.countCalls("loadProgress"), 0u);

    w.expectMessage(MsgAnswer::Yes);
    w.expectMessage(Report(2) + kProjectBack, MsgAnswer::Ok);
    EXPECT_EQ(RunRestore(w, asking).ending, RestoreEnding::Completed);
    EXPECT_EQ(w.messages().back().title, std::optional<std::string>("Wiederherstellung abgeschlossen"));
    EXPECT_EQ(w.messages().back().style(), 64);
    // Progress counts three steps, the two members and the project file, while the report says 2.
    // The first caption is set twice. The list covers the three restores made on this window, so
    // it also shows that the two refused ones set none.
    EXPECT_EQ(w.callsStartingWith("setCountCaption"),
              (std::vector<std::string>{"setCountCaption:Datei 1 von 3", "setCountCaption:Datei 1 von 3",
                                        "setCountCaption:Datei 2 von 3", "setCountCaption:Datei 3 von 3"}));
    expectOriginals();
}

TEST_F(RestoreRunTest, AnAbortStopsBetweenFiles) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    FakeWindows w;
    pointAt(w);
    // There is one pump before each file. The first lets a.frm through, the second stops the
    // restore before b.bas, so one member is back and the other still converted.
    w.abortAtPump(2);
    EXPECT_EQ(RunRestore(w, {}).ending, RestoreEnding::Aborted);
    EXPECT_EQ(m_dir.read("a.frm"), kOld);
    EXPECT_NE(m_dir.read("Sub/b.bas"), kOldB);
    EXPECT_NE(m_dir.read("Demo.vbp"), kProject);  // the project file comes last
    EXPECT_TRUE(w.mainEnabled());
    EXPECT_FALSE(w.progressLoaded());
}

TEST_F(RestoreRunTest, FailuresAndABusyProjectAreReported) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    {
        // Held until the end of this block. The second restore needs it released, or it would end
        // as busy before it reached a file.
        const auto held = ProjectLock::tryTake(m_dir.internal("Demo.vbp"));
        ASSERT_TRUE(held);
        FakeWindows w;
        pointAt(w);
        w.expectMessage(
            "Das Projekt wird gerade von einem anderen Vorgang umgestellt.\r\n"
            "Bitte warten Sie, bis dieser beendet ist.",
            MsgAnswer::Ok);
        EXPECT_EQ(RunRestore(w, {}).ending, RestoreEnding::ProjectBusy);
    }
    const std::string converted = m_dir.read("a.frm");
    // a.frm is the first file to be restored, so the error comes before the project file's turn
    // and that one does not get its original back.
    test::MakeReadOnly(m_dir.path() / "a.frm");
    FakeWindows w;
    pointAt(w);
    w.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei", MsgAnswer::Ok);
    EXPECT_EQ(RunRestore(w, {}).ending, RestoreEnding::ErrorReported);
    EXPECT_EQ(m_dir.read("a.frm"), converted);
    EXPECT_NE(m_dir.read("Demo.vbp"), kProject);
    EXPECT_TRUE(w.mainEnabled());
    EXPECT_FALSE(w.progressLoaded());
}

#ifndef _WIN32
TEST_F(RestoreRunTest, ARestoredFileKeepsItsPermissionBits) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    // Set after the run, when the copy already exists, so these bits belong to the file being
    // replaced and not to its copy.
    fs::permissions(m_dir.path() / "a.frm", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    restore({}, Report(2) + kProjectBack);
    EXPECT_EQ(m_dir.read("a.frm"), kOld);
    EXPECT_EQ(fs::status(m_dir.path() / "a.frm").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A pipe under a member's name is neither read nor replaced.
TEST_F(RestoreRunTest, AMemberThatIsNoOrdinaryFileIsRefused) {
    convert({"a.frm", "c.cls", "Sub\\b.bas"});
    fs::remove(m_dir.path() / "a.frm");
    // Opening a pipe for reading waits until someone writes to it, so a restore that tried to read
    // this one would hang instead of failing.
    ASSERT_EQ(::mkfifo((m_dir.path() / "a.frm").c_str(), 0644), 0);
    FakeWindows w;
    pointAt(w);
    w.expectMessage("Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei", MsgAnswer::Ok);
    EXPECT_EQ(RunRestore(w, {}).ending, RestoreEnding::ErrorReported);
    EXPECT_EQ(fs::status(m_dir.path() / "a.frm").type(), fs::file_type::fifo);
}
#endif

TEST(RestoreReportTest, NamesAtMostTwentyFilesLeftAlone) {
    RestoreResult result;
    result.restoredCount = 1;
    // 23 names against a limit of 20: the list has to end with m20.bas and sum up the other 3.
    for (int i = 1; i <= 23; ++i) result.leftAlone.push_back({"m" + std::to_string(i) + ".bas"});
    const std::string text = RestoreReport(result, true).text;
    EXPECT_NE(text.find("\r\nm20.bas\r\n… und 3 weitere"), std::string::npos) << text;
    EXPECT_EQ(text.find("m21.bas"), std::string::npos);
    // With false as second argument the files left alone are not mentioned and the text ends after
    // the count.
    EXPECT_EQ(RestoreReport(result, false).text, Report(1));
}

// Answers every question "Ja", but first does what the test asks, as a user
// (or another program) may while the question waits.
class MeanwhileWindows final : public QuietWindows {
public:
    explicit MeanwhileWindows(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
    // The text is noted first, then the test's action runs, and only then is the answer given. The
    // action so falls after the restore has worked out what to ask and before it copies anything.
    // Messages that are no yes-or-no question, such as the error box, do not trigger it.
    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        messages.push_back(request.text);
        if (request.buttons == MsgButtons::YesNo) m_meanwhile();
        return QuietWindows::messageBox(request);
    }
    std::vector<std::string> messages;

private:
    // The test's lambda refers to its local Scene, so the Scene has to be declared before the
    // window and outlive it.
    std::function<void()> m_meanwhile;
};

// A copy changed while the restore's question waits is not written back:
// the copy is checked again as it is copied, the restore stops with error 75
// and the member stays converted, with the wizard's question and with the
// question --force asks on a terminal.
TEST_F(RestoreRunTest, ACopyChangedWhileTheQuestionWaitsIsNotWrittenBack) {
    struct Case {
        const char* what;
        RestoreSettings::Ask ask;
        bool force;
    } cases[] = {
        {"the wizard's question", RestoreSettings::Ask::BeforeRestoring, false},
        {"the question of --force", RestoreSettings::Ask::BeforeOverwritingEdits, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.convert({"a.frm", "c.cls", "Sub\\b.bas"});
        // --force asks only about an edited file: b.bas is one.
        const std::string convertedB = s.m_dir.read("Sub/b.bas");
        const std::string editedB = convertedB + "' my edit\r\n";
        if (c.force) s.m_dir.write("Sub/b.bas", editedB);
        const std::string converted = s.m_dir.read("a.frm");
        const std::string project = s.m_dir.read("Demo.vbp");
        // Changes the copy of a.frm because that is the first file: the stop then comes before
        // b.bas and the project file, and both must be as they were before the question.
        MeanwhileWindows w(
            [&] { s.m_dir.write("_Backup/a.frm", "Attribute VB_Name = \"A\"\r\nSub Evil(): End Sub\r\n"); });
        w.setProject(s.m_dir.internal("Demo.vbp"), s.m_dir.internal());
        RestoreSettings settings;
        settings.ask = c.ask;
        settings.force = c.force;
        EXPECT_EQ(RunRestore(w, settings).ending, RestoreEnding::ErrorReported);
        // The question and the error, with no report of success after them.
        ASSERT_EQ(w.messages.size(), 2u);
        EXPECT_EQ(w.messages[1], "Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei");
        EXPECT_EQ(s.m_dir.read("a.frm"), converted);
        EXPECT_EQ(s.m_dir.read("Demo.vbp"), project);
        // The restore stopped at its first file.
        EXPECT_EQ(s.m_dir.read("Sub/b.bas"), c.force ? editedB : convertedB);
    }
}

// --member takes the file an entry names, however the entry is spelled now
// and whichever of several entries naming it is given.
TEST(RestoreChosenEntries, FindTheFileTheEntryNames) {
    struct Case {
        const char* what;
        std::string entriesAfterRun;  // the project file's member lines from then on
        std::string chosen;
        bool deleted;  // the member was deleted since the run (only forced back)
    } cases[] = {
        {"re-spelled", "Module=B; Sub\\..\\Sub\\b.bas\r\n", "Sub\\..\\Sub\\b.bas", false},
        {"re-spelled, the file deleted", "Module=B; Sub\\..\\Sub\\b.bas\r\n", "Sub\\..\\Sub\\b.bas", true},
        {"the second of two entries", "Module=B; Sub\\b.bas\r\nModule=B2; .\\Sub\\b.bas\r\n", ".\\Sub\\b.bas", false},
        {"the second of two entries, the file deleted", "Module=B; Sub\\b.bas\r\nModule=B2; .\\Sub\\b.bas\r\n",
         ".\\Sub\\b.bas", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.convert({"a.frm", "c.cls", "Sub\\b.bas"});
        const std::string convertedA = s.m_dir.read("a.frm");
        // Written after the run, which knew the member as Sub\b.bas. The chosen text can therefore
        // differ from the spelling at the time of the run, and has to be matched by the file it
        // leads to.
        s.m_dir.write("Demo.vbp", "Type=Exe\r\n" + kOldReference + "\r\nForm=a.frm\r\n" + c.entriesAfterRun);
        if (c.deleted) fs::remove(s.m_dir.path() / "Sub" / "b.bas");
        RestoreSettings only;
        only.onlyEntries = {c.chosen};
        only.force = c.deleted;
        FakeWindows w;
        s.pointAt(w);
        w.expectMessage(MsgAnswer::Ok);
        const RestoreResult result = RunRestore(w, only);
        EXPECT_EQ(result.ending, RestoreEnding::Completed);
        // The result names the first entry in the project file that leads to the member, as it is
        // spelled now. Choosing .\Sub\b.bas gives Sub\b.bas, because that entry stands before it;
        // the re-spelled entry is the only one and comes back unchanged.
        EXPECT_EQ(result.restored, std::vector<std::string>{c.chosen == ".\\Sub\\b.bas" ? "Sub\\b.bas" : c.chosen});
        EXPECT_EQ(s.m_dir.read("Sub/b.bas"), kOldB);
        // The choice holds for one file: a.frm stays converted although the project file still
        // lists it.
        EXPECT_EQ(s.m_dir.read("a.frm"), convertedA);
    }
}

// A restore stopped before any of its files, then run again, ends with every
// original back, and a third finds nothing to do.
TEST(RestoreStoppedHalfWay, ARestoreRunAgainFinishesIt) {
    const struct {
        int pump;  // one before each file: a.frm, Sub\b.bas, the project file
        // Members the second restore still has to put back. A stop at pump 2 comes after a.frm and
        // leaves 1; a stop at pump 3 leaves 0, and only the project file remains.
        int left;
    } cases[] = {{1, 2}, {2, 1}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("stopped at pump " + std::to_string(c.pump));
        Scene s;
        s.convert({"a.frm", "c.cls", "Sub\\b.bas"});
        FakeWindows w;
        s.pointAt(w);
        w.abortAtPump(c.pump);
        EXPECT_EQ(RunRestore(w, {}).ending, RestoreEnding::Aborted);
        EXPECT_NE(s.m_dir.read("Demo.vbp"), kProject);
        const RestoreResult again = s.restore({}, Report(c.left) + kProjectBack);
        EXPECT_EQ(again.ending, RestoreEnding::Completed);
        // A member put back by the stopped restore no longer holds what the run wrote. It has to
        // count as done, not as edited since the run.
        EXPECT_TRUE(again.leftAlone.empty());
        EXPECT_TRUE(again.stillNew.empty());
        s.expectOriginals();
        EXPECT_EQ(s.restore({}, Report(0)).restoredCount, 0);
    }
}

}  // namespace
}  // namespace tulvex
