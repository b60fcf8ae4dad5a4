// The conversion run in the real wizard: Form1 and frmProgress on the
// offscreen platform, real message boxes answered by clicks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "qt/form1.h"
#include "qt/termination_signals.h"
#include "qt/wizard_windows.h"
#include "conversion/abort_requested.h"
#include "qt/pump_events.h"
#include "qt/frm_progress.h"
#include "support/qt_test_app.h"
#include "support/reference_line.h"
#include "support/corpus.h"
#include "support/line_oracle.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempFolder;

const std::string kOldReference =
    "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\SysWOW64\\tulvex.dll#Tulvex 1.0";
const std::string& kNewReference = test::kNewReferenceLine;
const std::string kOldCall = "    TULVEX.popup Me: Tulvex.Init";
const std::string kNewCall = "    Tulvex2.PopUp Me: Tulvex2.Init";

using test::SplitLines;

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

// Answers the final report of the run that cmdStart begins. The report comes
// right after the run gives the main window back, so its wait is counted from
// there: a slow build makes the run longer, not the report's wait. Armed by
// the run itself, so that a report after any failure is answered all the same
// and never keeps the test waiting.
class FinalReportAnswer : public QObject {
public:
    FinalReportAnswer(Form1& form, std::function<void(QWidget*)> answer) : m_form(form), m_answer(std::move(answer)) {
        m_form.installEventFilter(this);
    }
    ~FinalReportAnswer() override { m_form.removeEventFilter(this); }
    FinalReportAnswer(const FinalReportAnswer&) = delete;
    FinalReportAnswer& operator=(const FinalReportAnswer&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_form && event->type() == QEvent::EnabledChange) {
            if (!m_form.isEnabled()) {
                m_runGoing = true;
            } else if (m_runGoing && !m_armed) {
                m_armed = true;
                test::WhenModalShows(m_answer);
            }
        }
        return false;
    }

private:
    Form1& m_form;
    std::function<void(QWidget*)> m_answer;
    bool m_runGoing = false;
    bool m_armed = false;
};

// A copy of the corpus's map editor with old names in two members and the
// old reference in its project file.
struct MapEditor {
    explicit MapEditor(const TempFolder& dir)
        : project(dir.path() / "corpus" / "tannerhelland-mapeditor"), vbp(project / "Map Editor.vbp") {
        test::CopyCorpus(dir.path() / "corpus");
        subs = AddOldCall(project / "Subs.bas");
        editor = AddOldCall(project / "Main Editor.frm");
        vbpBefore = test::ReadBytes(vbp) + kOldReference + "\r\n";
        test::WriteBytes(vbp, vbpBefore);
    }
    fs::path project;
    fs::path vbp;
    std::pair<std::string, std::string> subs;  // before and after a conversion
    std::pair<std::string, std::string> editor;
    std::string vbpBefore;
};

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
    const MapEditor map(dir);
    const fs::path& project = map.project;
    const auto& subs = map.subs;
    const auto& editor = map.editor;
    const fs::path& vbp = map.vbp;
    const std::string& vbpBefore = map.vbpBefore;
    std::map<std::string, std::string> untouched;
    for (const char* name : {"Declarations.bas", "FrmResize.frm", "pdOpenSaveDialog.cls", "Main Editor.frx"})
        untouched[name] = test::ReadBytes(project / name);

    form.show();
    open(vbp);
    ASSERT_EQ(form.entryCount(), 5);
    tickAll();
    std::string report;
    const FinalReportAnswer answer(form, [&](QWidget* modal) {
        report = qobject_cast<QMessageBox*>(modal)->text().toStdString();
        ClickFirstButton(modal);
    });
    start();

    EXPECT_EQ(
        report,
        "2 Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"");
    EXPECT_EQ(test::ReadBytes(project / "Subs.bas"), subs.second);
    EXPECT_EQ(test::ReadBytes(project / "Main Editor.frm"), editor.second);
    for (const auto& [name, bytes] : untouched) EXPECT_EQ(test::ReadBytes(project / name), bytes) << name;
    EXPECT_EQ(test::ReadBytes(project / "_Backup" / "Subs.bas"), subs.first);
    EXPECT_EQ(test::ReadBytes(project / "_Backup" / "Main Editor.frm"), editor.first);
    EXPECT_EQ(test::ReadBytes(project / "_Backup" / "Map Editor.vbp"), vbpBefore);
    std::vector<std::string> backups;
    for (const auto& e : fs::directory_iterator(project / "_Backup")) backups.push_back(e.path().filename().string());
    std::sort(backups.begin(), backups.end());
    // The copies, and the record of what the run changed.
    EXPECT_EQ(backups, (std::vector<std::string>{".~tvx-protokoll-Map Editor.vbp.txt", "Main Editor.frm",
                                                 "Map Editor.vbp", "Subs.bas"}));
    // The project's LF line ends come back as CR LF; the old reference is replaced
    // (every member ticked), and the join ends with one empty line more.
    std::string vbpAfter = JoinCrLf(SplitLines(vbpBefore));
    vbpAfter.replace(vbpAfter.find(kOldReference), kOldReference.size(), kNewReference);
    EXPECT_EQ(test::ReadBytes(vbp), vbpAfter + "\r\n");
    expectIdle();
}

// A run, then "Wiederherstellen…" on the real windows: the question names
// the count and the copies, the progress window shows, the final box has its
// title and the information icon, and every file is its original again.
TEST_F(WizardRunTest, RestoresACorpusProjectEndToEnd) {
    TULVEX_REQUIRE_CORPUS();
    TempFolder dir;
    const MapEditor map(dir);

    form.show();
    open(map.vbp);
    auto* cmdRestore = form.findChild<QPushButton*>("cmdRestore");
    EXPECT_FALSE(cmdRestore->isEnabled());
    tickAll();
    {
        const FinalReportAnswer answer(form, ClickFirstButton);
        start();
    }
    ASSERT_EQ(test::ReadBytes(map.project / "Subs.bas"), map.subs.second);
    ASSERT_TRUE(cmdRestore->isEnabled());

    std::string question;
    bool progressShown = false;
    test::WhenModalShows([&](QWidget* modal) {
        question = qobject_cast<QMessageBox*>(modal)->text().toStdString();
        ClickFirstButton(modal);  // "Ja"
    });
    // Seen when it is shown, however short the restore: a timer would depend
    // on the machine's speed.
    struct ShowWatch : QObject {
        bool* seen;
        explicit ShowWatch(bool* s) : seen(s) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmProgress")) *seen = true;
            return false;
        }
    } watch(&progressShown);
    qApp->installEventFilter(&watch);
    std::string report;
    std::string title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const FinalReportAnswer answer(form, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        report = box->text().toStdString();
        title = box->windowTitle().toStdString();
        icon = box->icon();
        ClickFirstButton(modal);
    });
    cmdRestore->click();
    qApp->removeEventFilter(&watch);

    EXPECT_EQ(question,
              "Sollen 2 Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?\n"
              "Die Projektdatei Map Editor.vbp wird ebenfalls wiederhergestellt.\n"
              "Die Sicherungskopien bleiben erhalten.");
    // The members are counted, as the run counts them; the project file is named apart.
    EXPECT_EQ(report, "2 Datei(en) wurde(n) wiederhergestellt.\nProjektdatei wiederhergestellt: Map Editor.vbp");
    EXPECT_EQ(title, "Wiederherstellung abgeschlossen");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(test::ReadBytes(map.project / "Subs.bas"), map.subs.first);
    EXPECT_EQ(test::ReadBytes(map.project / "Main Editor.frm"), map.editor.first);
    EXPECT_EQ(test::ReadBytes(map.vbp), map.vbpBefore);
    EXPECT_EQ(test::ReadBytes(map.project / "_Backup" / "Subs.bas"), map.subs.first);
    EXPECT_FALSE(cmdRestore->isEnabled());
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

std::string EarlyEndNote(int changed) {
    return "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) " + std::to_string(changed) +
           " Datei(en) geändert.\nMit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen.";
}

// What a box and the window behind it showed when the box came up.
struct AtTheBox {
    std::string text;
    std::string title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::string firstMark;  // the first entry's count
    bool restoreEnabled = false;
};

// A run that ends early (an error, "Abbrechen" answered "Ja") leaves the
// project file with both references, since members are left unconverted;
// its last box says what it had changed and how to undo it, and the window
// behind the box shows it already: the converted entry's count, and
// "Wiederherstellen…" enabled.
TEST_F(WizardRunTest, ARunThatEndsEarlyKeepsBothReferencesAndSaysWhatChanged) {
    const std::string a = "Attribute VB_Name = \"A\"\r\nTulvex.Init\r\n";
    std::string big = "Attribute VB_Name = \"Big\"\r\n";
    for (int i = 0; i < 20000; ++i) big += "Tulvex.PopUp " + std::to_string(i) + "\r\n";
    const std::string project = kOldReference + "\r\nModule=A; a.bas\r\nModule=Big; big.bas\r\n";
    const std::string both =
        kNewReference + "\r\n" + kOldReference + "\r\nModule=A; a.bas\r\nModule=Big; big.bas\r\n\r\n";
    for (const bool error : {true, false}) {
        SCOPED_TRACE(error ? "an error" : "an abort");
        TempFolder dir;
        dir.write("Demo.vbp", project);
        dir.write("a.bas", a);
        if (!error) dir.write("big.bas", big);  // else missing: its copy fails
        form.show();
        open(dir.path() / "Demo.vbp");
        tickAll();
        auto* list = form.findChild<QListWidget*>("List1");
        auto* cmdRestore = form.findChild<QPushButton*>("cmdRestore");
        ASSERT_EQ(list->item(0)->data(Form1::kMarkRole).toString().toStdString(), "1");
        ASSERT_FALSE(cmdRestore->isEnabled());

        AtTheBox seen;
        const auto look = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = {box->text().toStdString(), box->windowTitle().toStdString(), box->icon(),
                    list->item(0)->data(Form1::kMarkRole).toString().toStdString(),
                    // The error report comes while the main window is still disabled.
                    cmdRestore->isEnabledTo(&form)};
            ClickFirstButton(modal);
        };
        std::optional<FinalReportAnswer> note;
        QTimer pumps;
        if (error) {
            // The error report comes while the progress window is still up.
            test::WhenModalShows(look);
        } else {
            note.emplace(form, look);
            // "Abbrechen" while big.bas is being converted, answered "Ja".
            pumps.setInterval(0);
            QObject::connect(&pumps, &QTimer::timeout, [&] {
                QWidget* progress = ProgressWindow();
                auto* file = progress ? progress->findChild<QLabel*>("lblFile") : nullptr;
                if (!file || file->text() != "big.bas") return;
                pumps.stop();
                test::WhenModalShows(ClickFirstButton);
                progress->findChild<QPushButton*>("cmdAbort")->click();
            });
            pumps.start();
        }
        start();
        pumps.stop();

        EXPECT_EQ(dir.read("a.bas"), "Attribute VB_Name = \"A\"\r\nTulvex2.Init\r\n");
        EXPECT_EQ(dir.read("Demo.vbp"), both);
        if (error) {
            EXPECT_EQ(seen.text, "Fehler: 53\nDatei nicht gefunden\n\nDatei: big.bas\n\n" + EarlyEndNote(2));
        } else {
            EXPECT_EQ(dir.read("big.bas"), big);
            EXPECT_EQ(seen.text, EarlyEndNote(2));
            EXPECT_EQ(seen.title, "Konvertierung abgebrochen");
            EXPECT_EQ(seen.icon, QMessageBox::Information);
        }
        EXPECT_EQ(seen.firstMark, "0");
        EXPECT_TRUE(seen.restoreEnabled);
        expectIdle();
    }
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
    });
    bool reported = false;
    const FinalReportAnswer answer(form, [&](QWidget* modal) {
        reported = true;
        ClickFirstButton(modal);
    });
    start();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(reported);
    EXPECT_EQ(dir.read("a.bas"), "Attribute VB_Name = \"A\"\r\nTulvex2.Init\r\n");
    expectIdle();
}

// Every message box that is shown, by the first line of its text: also one
// that returns at once because the application is leaving its event loop.
class ShownBoxes : public QObject {
public:
    ShownBoxes() { qApp->installEventFilter(this); }
    ~ShownBoxes() override { qApp->removeEventFilter(this); }
    std::vector<std::string> firstLines;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                firstLines.push_back(box->text().section(QLatin1Char('\n'), 0, 0).toStdString());
        }
        return false;
    }
};

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// SIGTERM and SIGHUP during a run act like "Abbrechen" answered "Ja": the run
// stops at its next test of the flag, without a final report, and then the
// wizard's event loop ends. A box that is open then does not keep it waiting.
TEST_F(WizardRunTest, TerminationSignalsStopARunAndThenEndTheWizard) {
    InstallTerminationHandler();
    const auto savedInterval = qt::PumpInterval();
    // Every pump real, so that the signal comes at the chosen one.
    qt::SetPumpInterval(0ns);
    enum class When { MidMember, WhileAbortQuestionIsOpen, WhileBackupPromptIsOpen };
    const std::string kNoteFirstLine =
        "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) 1 Datei(en) geändert.";
    const std::string prompt =
        "Es wird dringlichst empfohlen, die Einstellung 'Kopie der Originaldateien im "
        "Ordner \"_Backup\" erstellen' zu aktivieren!";
    const struct {
        int signal;
        When when;
        const char* name;
        std::vector<std::string> boxes;  // first lines
    } cases[] = {
        // a.bas was converted: the box that says so comes, and goes at once.
        {SIGTERM, When::MidMember, "mid-member", {kNoteFirstLine}},
        {SIGHUP, When::MidMember, "mid-member", {kNoteFirstLine}},
        {SIGTERM, When::WhileAbortQuestionIsOpen, "abort question open", {"Wirklich abbrechen?"}},
        {SIGHUP, When::WhileAbortQuestionIsOpen, "abort question open", {"Wirklich abbrechen?"}},
        // Closed as Esc closes it, the backup prompt answers "Abbrechen":
        // the run ends before anything on disk changes.
        {SIGTERM, When::WhileBackupPromptIsOpen, "backup prompt open", {prompt}},
    };
    const std::string a = "Attribute VB_Name = \"A\"\r\nTulvex.Init\r\n";
    const std::string c = "Attribute VB_Name = \"C\"\r\nTulvex.Version\r\n";
    std::string big = "Attribute VB_Name = \"Big\"\r\n";
    for (int i = 0; i < 20000; ++i) big += "Tulvex.PopUp " + std::to_string(i) + "\r\n";

    for (const auto& k : cases) {
        const bool midMember = k.when == When::MidMember;
        SCOPED_TRACE(std::string(strsignal(k.signal)) + ", " + k.name);
        TempFolder dir;
        dir.write("a.bas", a);
        dir.write("big.bas", big);
        dir.write("c.bas", c);
        dir.write("Demo.vbp", "Module=A; a.bas\r\nModule=Big; big.bas\r\nModule=C; c.bas\r\n");
        form.show();
        open(dir.path() / "Demo.vbp");
        tickAll();
        form.setBackupChecked(k.when != When::WhileBackupPromptIsOpen);
        ShownBoxes boxes;

        // Mid-member: at the 1000th pump while big.bas, the second member, is
        // being converted. A zero timer fires once in each real pump.
        int pumpsInBig = 0;
        bool raised = false;
        QTimer pumps;
        pumps.setInterval(0);
        QObject::connect(&pumps, &QTimer::timeout, [&] {
            QWidget* progress = ProgressWindow();
            auto* file = progress ? progress->findChild<QLabel*>("lblFile") : nullptr;
            if (!raised && file && file->text() == "big.bas" && ++pumpsInBig == 1000) {
                raised = true;
                ::raise(k.signal);
            }
        });
        QTimer::singleShot(0, [&] {
            if (midMember) {
                pumps.start();
            } else if (k.when == When::WhileBackupPromptIsOpen) {
                test::WhenModalShows([&](QWidget*) {
                    raised = true;
                    ::raise(k.signal);
                });
            } else {
                // At the run's first pump: "Abbrechen", and the signal while
                // the question waits for its answer.
                QTimer::singleShot(0, [&] {
                    test::WhenModalShows([&](QWidget*) {
                        raised = true;
                        ::raise(k.signal);
                    });
                    ProgressWindow()->findChild<QPushButton*>("cmdAbort")->click();
                });
            }
            start();
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(60000);
        const int status = QApplication::exec();
        pumps.stop();

        EXPECT_EQ(status, 0) << "the wizard's event loop was not asked to end";
        ASSERT_TRUE(raised) << "the run ended before the chosen pump";
        EXPECT_TRUE(Module1::IsAbortRequested());
        // No final report; after changes the note of what changed.
        EXPECT_EQ(boxes.firstLines, k.boxes);
        // Each file old or wholly new; no temporary file left anywhere.
        EXPECT_EQ(dir.read("a.bas"), midMember ? "Attribute VB_Name = \"A\"\r\nTulvex2.Init\r\n" : a);
        EXPECT_EQ(dir.read("big.bas"), big);
        EXPECT_EQ(dir.read("c.bas"), c);
        if (k.when == When::WhileBackupPromptIsOpen) {
            EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"Demo.vbp", "a.bas", "big.bas", "c.bas"}));
        } else {
            EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"Demo.vbp", "_Backup", "a.bas", "big.bas", "c.bas"}));
            // The copies, and the record of the run once it changed a file.
            const std::string record = ".~tvx-protokoll-Demo.vbp.txt";
            EXPECT_EQ(NamesIn(dir.path() / "_Backup"),
                      midMember ? (std::set<std::string>{record, "Demo.vbp", "a.bas", "big.bas"})
                                : (std::set<std::string>{"Demo.vbp"}));
        }
        expectIdle();
    }
    qt::SetPumpInterval(savedInterval);
}

// Idle with the open-file dialog open, the wizard ends at once all the same:
// the dialog returns as cancelled and the project stays as it was.
TEST_F(WizardRunTest, TerminationSignalsEndAnIdleWizardWhoseOpenDialogIsOpen) {
    InstallTerminationHandler();
    auto* txtProject = form.findChild<QLineEdit*>("txtProject");
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        form.show();
        QString dialogTitle;
        QTimer::singleShot(0, [&] {
            test::WhenModalShows([&](QWidget* modal) {
                dialogTitle = modal->windowTitle();
                ::raise(signal);
            });
            form.findChild<QPushButton*>("cmdOpen")->click();
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(60000);
        EXPECT_EQ(QApplication::exec(), 0) << "the wizard's event loop was not asked to end";
        EXPECT_EQ(dialogTitle, "Projektdatei auswählen");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(txtProject->text().isEmpty());
        EXPECT_EQ(form.entryCount(), 0);
    }
}

// The built wizard as a desktop starts it, with no run going on.
class WizardProcess {
public:
    WizardProcess() {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) environment.emplace_back(*e);
        }
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = TULVEX_WIZARD_BINARY;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WizardProcess() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;

    pid_t pid() const { return m_pid; }

    bool ended() {
        if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
        return m_ended;
    }
    int status() const { return m_status; }

    // Whether the process has a handler of its own for the signal.
    bool catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Idle, the wizard ends at once on SIGTERM or SIGHUP, as after "Beenden".
TEST(WizardProcessTest, TerminationSignalsEndAnIdleWizardAtOnce) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        WizardProcess wizard;
        ASSERT_GT(wizard.pid(), 0) << "could not start " << TULVEX_WIZARD_BINARY;
        // The handler is in place once the window is up.
        ASSERT_TRUE(PollUntil([&] { return wizard.catches(signal) || wizard.ended(); }, 30s))
            << "the wizard does not handle the signal";
        ASSERT_FALSE(wizard.ended()) << "the wizard ended by itself, status " << wizard.status();
        ::kill(wizard.pid(), signal);
        ASSERT_TRUE(PollUntil([&] { return wizard.ended(); }, 10s)) << "the wizard is still running";
        EXPECT_TRUE(WIFEXITED(wizard.status())) << "ended by signal " << WTERMSIG(wizard.status());
        EXPECT_EQ(WEXITSTATUS(wizard.status()), 0);
    }
}

}  // namespace
}  // namespace tulvex
