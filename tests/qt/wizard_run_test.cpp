// The conversion run in the real wizard: Form1 and frmProgress on the
// offscreen platform, real message boxes answered by clicks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "qt/form1.h"
#include "qt/wizard_windows.h"
#include "conversion/abort_requested.h"
#include "qt/frm_progress.h"
#include "support/qt_test_app.h"
#include "support/corpus.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const std::string kOldReference =
    "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\SysWOW64\\tulvex.dll#Tulvex 1.0";
const std::string kNewReference =
    "Reference=*\\G{5B8E1D27-3C94-4A6F-9D02-E7A15C68B3F0}#1.0#0#C:\\Windows\\System32\\Tulvex2.dll#Kornmark Tulvex 2.0";
const std::string kOldCall = "    TULVEX.popup Me: Tulvex.Init";
const std::string kNewCall = "    Tulvex2.PopUp Me: Tulvex2.Init";

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// Puts a call with old names right after the "Attribute VB_Name" line and
// returns the member's bytes before and after a conversion.
std::pair<std::string, std::string> AddOldCall(const fs::path& member) {
    auto lines = SplitLines(test::ReadBytes(member));
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("Attribute VB_Name", 0) == 0; });
    EXPECT_NE(at, lines.end()) << member;
    const auto index = at - lines.begin() + 1;
    lines.insert(lines.begin() + index, kOldCall);
    const std::string before = JoinCrLf(lines);
    lines[static_cast<std::size_t>(index)] = kNewCall;
    test::WriteBytes(member, before);
    return {before, JoinCrLf(lines)};
}

QWidget* ProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmProgress") return w;
    return nullptr;
}

// Clicks the first button of a message box: "Ja" or "OK", which are the
// buttons these tests answer with.
void ClickFirstButton(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "the modal window is no message box";
    ASSERT_FALSE(box->buttons().empty());
    box->buttons().front()->click();
}

class WizardRunTest : public ::testing::Test {
protected:
    void SetUp() override { ConnectConversionRun(form); }

    void open(const fs::path& project) {
        form.findChild<QLineEdit*>("txtProject")->setText(QString::fromStdString(project.string()));
    }
    void tickAll() { form.findChild<QPushButton*>("cmdAll")->click(); }
    void start() { form.findChild<QPushButton*>("cmdStart")->click(); }

    void expectIdle() {
        EXPECT_TRUE(form.isEnabled());
        EXPECT_FALSE(form.isRunActive());
        EXPECT_EQ(ProgressWindow(), nullptr);
    }

    Form1 form;
};

TEST_F(WizardRunTest, ConvertsACorpusProjectEndToEnd) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    test::CopyCorpus(dir.path() / "corpus");
    const fs::path project = dir.path() / "corpus" / "tannerhelland-mapeditor";
    const auto subs = AddOldCall(project / "Subs.bas");
    const auto editor = AddOldCall(project / "Main Editor.frm");
    const fs::path vbp = project / "Map Editor.vbp";
    const std::string vbpBefore = test::ReadBytes(vbp) + kOldReference + "\r\n";
    test::WriteBytes(vbp, vbpBefore);
    std::map<std::string, std::string> untouched;
    for (const char* name : {"Declarations.bas", "FrmResize.frm", "pdOpenSaveDialog.cls", "Main Editor.frx"})
        untouched[name] = test::ReadBytes(project / name);

    form.show();
    open(vbp);
    ASSERT_EQ(form.entryCount(), 5);
    tickAll();
    std::string report;
    test::WhenModalShows([&](QWidget* modal) {
        report = qobject_cast<QMessageBox*>(modal)->text().toStdString();
        ClickFirstButton(modal);
    });
    start();

    EXPECT_EQ(report, "2 Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"");
    EXPECT_EQ(test::ReadBytes(project / "Subs.bas"), subs.second);
    EXPECT_EQ(test::ReadBytes(project / "Main Editor.frm"), editor.second);
    for (const auto& [name, bytes] : untouched) EXPECT_EQ(test::ReadBytes(project / name), bytes) << name;
    EXPECT_EQ(test::ReadBytes(project / "_Backup" / "Subs.bas"), subs.first);
    EXPECT_EQ(test::ReadBytes(project / "_Backup" / "Main Editor.frm"), editor.first);
    EXPECT_EQ(test::ReadBytes(project / "_Backup" / "Map Editor.vbp"), vbpBefore);
    std::vector<std::string> backups;
    for (const auto& e : fs::directory_iterator(project / "_Backup")) backups.push_back(e.path().filename().string());
    std::sort(backups.begin(), backups.end());
    EXPECT_EQ(backups, (std::vector<std::string>{"Main Editor.frm", "Map Editor.vbp", "Subs.bas"}));
    // The project's LF line ends come back as CR LF; the old reference is replaced
    // (every member ticked), and the join ends with one empty line more.
    std::string vbpAfter = JoinCrLf(SplitLines(vbpBefore));
    vbpAfter.replace(vbpAfter.find(kOldReference), kOldReference.size(), kNewReference);
    EXPECT_EQ(test::ReadBytes(vbp), vbpAfter + "\r\n");
    expectIdle();
}

TEST_F(WizardRunTest, AbortByClickingAbbrechenAndJa) {
    TempFolder dir;
    std::string big = "Attribute VB_Name = \"Big\"\r\n";
    for (int i = 0; i < 20000; ++i) big += "Tulvex.PopUp " + std::to_string(i) + "\r\n";
    dir.write("big.bas", big);
    dir.write("small.bas", "Attribute VB_Name = \"Small\"\r\nTulvex.Init\r\n");
    dir.write("Demo.vbp", "Module=Big; big.bas\r\nModule=Small; small.bas\r\n");

    form.show();
    open(dir.path() / "Demo.vbp");
    tickAll();
    bool questionSeen = false;
    // At the run's first pump the progress window is up: press its button,
    // then answer the real question with "Ja".
    QTimer::singleShot(0, [&] {
        QWidget* progress = ProgressWindow();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(form.isEnabled());
        auto* abort = progress->findChild<QPushButton*>("cmdAbort");
        ASSERT_NE(abort, nullptr);
        EXPECT_TRUE(abort->isEnabled());
        test::WhenModalShows([&](QWidget* modal) {
            questionSeen = qobject_cast<QMessageBox*>(modal)->text() == "Wirklich abbrechen?";
            ClickFirstButton(modal);
        });
        abort->click();
    });
    start();

    EXPECT_TRUE(questionSeen);
    EXPECT_TRUE(Module1::IsAbortRequested());
    EXPECT_EQ(dir.read("big.bas"), big);
    EXPECT_EQ(dir.read("small.bas"), "Attribute VB_Name = \"Small\"\r\nTulvex.Init\r\n");
    expectIdle();
    // No final report is left waiting.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WizardRunTest, CloseRequestsAreIgnoredWhileARunIsGoing) {
    TempFolder dir;
    dir.write("a.bas", "Attribute VB_Name = \"A\"\r\nTulvex.Init\r\n");
    dir.write("Demo.vbp", "Module=A; a.bas\r\n");
    form.show();
    open(dir.path() / "Demo.vbp");
    tickAll();
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        form.close();
        stayedOpen = form.isVisible();
        test::WhenModalShows([](QWidget* modal) { ClickFirstButton(modal); });
    });
    start();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dir.read("a.bas"), "Attribute VB_Name = \"A\"\r\nTulvex2.Init\r\n");
    expectIdle();
}

}  // namespace
}  // namespace tulvex
