#include "wizard/restore_button.h"

#include <gtest/gtest.h>

#include "conversion/member_path.h"
#include "support/fake_windows.h"
#include "support/recording_file_system.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::FakeWindows;
using test::TempFolder;

const std::string kOld = "Attribute VB_Name = \"A\"\r\nSub S(): Tulvex.PopUp 1: End Sub\r\n";
const std::string kProject = "Type=Exe\r\nReference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\nForm=a.frm\r\n";

// Notes whether cmdRestore is shown enabled, as a face would draw it.
class ButtonView final : public MainWindowView {
public:
    explicit ButtonView(const MainWindowState*& state) : m_state(state) {}
    void setBusy(bool) override {}
    void entriesReplaced() override {}
    void tickChanged(int) override {}
    void allTicked() override {}
    void showMessage(const MessageBoxRequest&) override {}
    int chooseGroupProject(const GroupChoice&) override { return -1; }
    void restoreEnabledChanged() override { shown.push_back(m_state->cmdRestoreEnabled()); }
    void pumpCounting(bool atStart) override {
        if (!atStart) ++membersCounted;
    }

    std::vector<bool> shown;
    int membersCounted = 0;

private:
    const MainWindowState*& m_state;
};

// The wizard's state on a project, and windows of the test that show it.
class RestoreButtonTest : public ::testing::Test {
protected:
    RestoreButtonTest() {
        m_dir.write("P.vbp", kProject);
        m_dir.write("a.frm", kOld);
        m_stateRef = &m_state;
        m_state.projectTextChanged(m_dir.internal("P.vbp"));
        m_windows.setProjectPath(m_state.projectPath());
        m_windows.setProjectFolder(m_state.projectFolder());
        m_windows.addEntry("a.frm", true);
    }

    TempFolder m_dir;
    const MainWindowState* m_stateRef = nullptr;
    ButtonView m_view{m_stateRef};
    MainWindowState m_state{m_view};
    FakeWindows m_windows;
};

TEST_F(RestoreButtonTest, EnabledByTheBackupsARestoreWouldWriteBack) {
    EXPECT_FALSE(m_state.cmdRestoreEnabled());  // no backups yet
    EXPECT_EQ(m_view.shown, std::vector<bool>{false});

    m_windows.expectMessage(MsgAnswer::Ok);  // the run's final report
    StartButtonClicked(m_state, m_windows);
    EXPECT_TRUE(m_state.cmdRestoreEnabled());
    EXPECT_EQ(m_state.restorableCount(), 2);  // the member and the project file
    EXPECT_EQ(m_view.shown, (std::vector<bool>{false, true}));

    // Reading the project again counts again.
    m_state.LoadProjectFiles();
    EXPECT_EQ(m_view.shown, (std::vector<bool>{false, true, true}));

    m_windows.expectMessage(
        "Sollen 1 Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?\r\n"
        "Die Projektdatei P.vbp wird ebenfalls wiederhergestellt.\r\n"
        "Die Sicherungskopien bleiben erhalten.",
        MsgAnswer::Yes);
    // The members are counted, as a run counts them; the project file is named apart.
    m_windows.expectMessage("1 Datei(en) wurde(n) wiederhergestellt.\r\nProjektdatei wiederhergestellt: P.vbp",
                            MsgAnswer::Ok);
    EXPECT_EQ(RestoreButtonClicked(m_state, m_windows).restoredCount, 1);
    EXPECT_EQ(m_dir.read("a.frm"), kOld);
    EXPECT_EQ(m_dir.read("P.vbp"), kProject);
    EXPECT_FALSE(m_state.cmdRestoreEnabled());
    EXPECT_EQ(m_view.shown.back(), false);
    EXPECT_EQ(m_windows.countCalls("loadProgress"), 2u);
}

TEST_F(RestoreButtonTest, NoLeavesEverythingAndTheReportNamesEditedFiles) {
    m_windows.expectMessage(MsgAnswer::Ok);
    StartButtonClicked(m_state, m_windows);
    const std::string converted = m_dir.read("a.frm");

    m_windows.expectMessage(MsgAnswer::No);
    EXPECT_EQ(RestoreButtonClicked(m_state, m_windows).ending, RestoreEnding::Cancelled);
    EXPECT_EQ(m_dir.read("a.frm"), converted);
    EXPECT_TRUE(m_state.cmdRestoreEnabled());

    m_dir.write("a.frm", converted + "' edited\r\n");
    EXPECT_EQ((m_state.recountRestorable(), m_state.restorableCount()), 1);  // the project file alone
    m_windows.expectMessage(MsgAnswer::Yes);
    m_windows.expectMessage(
        "0 Datei(en) wurde(n) wiederhergestellt.\r\n"
        "Projektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): P.vbp\r\n\r\n"
        "Seit der Umstellung geändert und daher nicht wiederhergestellt:\r\na.frm",
        MsgAnswer::Ok);
    RestoreButtonClicked(m_state, m_windows);
    // The project file now names both libraries, as the edited member needs.
    EXPECT_NE(m_dir.read("P.vbp").find("Tulvex2.dll"), std::string::npos);
    EXPECT_NE(m_dir.read("P.vbp").find("tulvex.dll#"), std::string::npos);
    EXPECT_EQ(m_windows.messages().back().title, std::optional<std::string>("Wiederherstellung abgeschlossen"));
    EXPECT_EQ(m_windows.messages().back().icon, MsgIcon::Information);
    EXPECT_FALSE(m_state.cmdRestoreEnabled());
}

// The counts follow a run and a restore, looking again only at the files
// that each may have written: the ticked member, and the files with a copy.
TEST_F(RestoreButtonTest, CountsFollowTheRunAndTheRestore) {
    m_dir.write("b.frm", kOld);
    m_dir.write("P.vbp", kProject + "Form=b.frm\r\n");
    m_state.LoadProjectFiles();
    ASSERT_EQ(m_state.entryCount(), 2);
    m_state.setTicked(0, true);  // a.frm, as m_windows ticks it
    auto marks = [&] { return std::vector<std::string>{m_state.entryMark(0), m_state.entryMark(1)}; };
    EXPECT_EQ(marks(), (std::vector<std::string>{"1", "1"}));

    m_view.membersCounted = 0;
    m_windows.expectMessage(MsgAnswer::Ok);
    StartButtonClicked(m_state, m_windows);
    EXPECT_EQ(marks(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(m_view.membersCounted, 1) << "only the converted member";

    m_view.membersCounted = 0;
    m_windows.expectMessage(MsgAnswer::Yes);
    m_windows.expectMessage(MsgAnswer::Ok);
    RestoreButtonClicked(m_state, m_windows);
    EXPECT_EQ(marks(), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(m_view.membersCounted, 1) << "only the restored member";
}

// A record line naming a file outside the project: the button is not
// offered, and a press (the record changed after the count) asks nothing,
// changes nothing and says which line it refuses.
TEST_F(RestoreButtonTest, ARecordNamingAFileOutsideOffersNoRestore) {
    m_windows.expectMessage(MsgAnswer::Ok);
    StartButtonClicked(m_state, m_windows);
    ASSERT_TRUE(m_state.cmdRestoreEnabled());
    TempFolder outside;
    outside.write("secret.txt", "Geheimnis\r\n");
    const std::string secret = outside.internal("secret.txt");
    const std::string record = "_Backup/.~tvx-protokoll-P.vbp.txt";
    m_dir.write(record, m_dir.read(record) + "1\tgeplant\tDatei\ta.frm\t" + secret + "\t_Backup\\a.frm\t-\t-\t-\r\n");
    const std::string converted = m_dir.read("a.frm");

    m_windows.expectMessage(
        "Es wurde nichts wiederhergestellt: Zeile 6 des Protokolls (_Backup\\.~tvx-protokoll-P.vbp.txt) nennt eine "
        "Datei, die nicht zum Projekt gehört: " +
            secret +
            "\r\nEine Wiederherstellung liest und schreibt nur die Projektdatei, die Dateien, die sie nennt, und deren "
            "Sicherungskopien im Ordner \"_Backup\" der jeweiligen Datei.",
        MsgAnswer::Ok);
    EXPECT_EQ(RestoreButtonClicked(m_state, m_windows).ending, RestoreEnding::ErrorReported);
    EXPECT_EQ(m_windows.messages().back().icon, MsgIcon::Critical);
    EXPECT_EQ(m_dir.read("a.frm"), converted);
    EXPECT_EQ(outside.read("secret.txt"), "Geheimnis\r\n");
    EXPECT_FALSE(m_state.cmdRestoreEnabled());
    EXPECT_EQ(m_state.restorableCount(), 0);
}

// Without a record of the runs a restore writes nothing back, whatever copies
// lie in the backup folder: reading the project asks for the record alone
// and looks for no member's copy, so that a project of many members is
// listed without a lookup per member.
TEST_F(RestoreButtonTest, WithoutARecordReadingLooksForNoCopy) {
    m_dir.write("b.frm", kOld);
    m_dir.write("P.vbp", kProject + "Form=b.frm\r\n");
    // A copy that differs from its file, as a restore would refuse to guess.
    m_dir.write(std::string(kBackupFolderName) + "/a.frm", "' older\r\n");
    const std::string backupRoot = BackupRootOf(m_state.projectFolder());

    test::RecordingFileSystem files;
    m_state.LoadProjectFiles();
    std::vector<std::string> lookedAt;
    for (const std::string& operation : files.operations())
        if (operation.find(backupRoot) != std::string::npos) lookedAt.push_back(operation);
    EXPECT_EQ(lookedAt, std::vector<std::string>{"isFile:" + backupRoot + ".~tvx-protokoll-P.vbp.txt"});
    EXPECT_FALSE(m_state.cmdRestoreEnabled());
    EXPECT_TRUE(m_state.restorablePaths().empty());
    EXPECT_EQ(m_state.entryCount(), 2);
}

}  // namespace
}  // namespace tulvex
