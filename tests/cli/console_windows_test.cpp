#include "cli/console_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "conversion/run_steps.h"
#include "platform/run_error.h"
#include "progress/draw_progress.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tulvex::cli {
namespace {

#ifndef _WIN32
// Collects what is written to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() {
        if (::pipe(m_pipe) != 0) throw std::runtime_error("pipe");
        ::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        m_saved = ::dup(2);
        ::dup2(m_pipe[1], 2);
    }
    ~StderrCapture() {
        restore();
        ::close(m_pipe[0]);
    }
    std::string text() {
        restore();
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    void restore() {
        if (m_saved < 0) return;
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_pipe[1]);
        m_saved = -1;
    }
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};

ConsoleWindows::Settings WithProgress() {
    ConsoleWindows::Settings settings;
    settings.entries = {"Big.frm"};
    settings.ticked = {true};
    settings.showProgress = true;
    return settings;
}

TEST(ConsoleWindows, ProgressLineShowsCountNameAndTheFilesPercentage) {
    StderrCapture capture;
    ConsoleWindows windows(WithProgress());
    windows.loadProgress();
    windows.setCountCaption("Datei 2 von 3");
    windows.showProgress();
    windows.setFileCaption("Big.frm");
    DrawProgress(windows.fileBar(), 42, 0, std::stoi(windows.progressTag()), true);
    // The next showing comes with the first pump after an interval.
    std::this_thread::sleep_for(3 * ProgressLine::kInterval);
    windows.pumpEvents(PumpPoint::AfterLine);
    windows.pumpEvents(PumpPoint::AfterLine);
    windows.unloadProgress();
    EXPECT_EQ(capture.text(), "\rDatei 2 von 3\x1b[K\rDatei 2 von 3  Big.frm  42 %\x1b[K\r\x1b[K");
}

// The progress line is only ever on a terminal: a member's name from the
// project file cannot move the cursor or retitle the window.
TEST(ConsoleWindows, ProgressLineEscapesControlCharacters) {
    StderrCapture capture;
    ConsoleWindows windows(WithProgress());
    windows.loadProgress();
    windows.setCountCaption("Datei 1 von 1");
    windows.setFileCaption("B\xC3\xB6se\x1b]0;x\x07\x1b[2J.frm");
    windows.showProgress();
    windows.unloadProgress();
    EXPECT_EQ(capture.text(), "\rDatei 1 von 1  B\xC3\xB6se\\x1b]0;x\\x07\\x1b[2J.frm\x1b[K\r\x1b[K");
}

// However many lines a member has, the terminal is written at most once per
// interval.
TEST(ConsoleWindows, ProgressWritesAreRateLimited) {
    StderrCapture capture;
    ConsoleWindows windows(WithProgress());
    windows.loadProgress();
    windows.setCountCaption("Datei 1 von 1");
    windows.showProgress();
    const auto start = std::chrono::steady_clock::now();
    for (int line = 0; line < 300000; ++line) {
        DrawProgress(windows.fileBar(), line / 3000, 0, 100, true);
        windows.pumpEvents(PumpPoint::AfterLine);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    windows.unloadProgress();
    const std::string text = capture.text();
    const auto writes = static_cast<long>(std::count(text.begin(), text.end(), '\r'));
    EXPECT_LE(writes, 2 + elapsed / ProgressLine::kInterval + 1) << text;
}

// One of several projects: the line says which, escaped like the member's name.
TEST(ConsoleWindows, ProgressLineNamesTheProjectOfSeveral) {
    StderrCapture capture;
    ConsoleWindows::Settings settings = WithProgress();
    settings.progressLabel = "Shop/Kasse\x1b[2J.vbp";
    ConsoleWindows windows(settings);
    windows.loadProgress();
    windows.setCountCaption("Datei 1 von 1");
    windows.setFileCaption("Big.frm");
    windows.showProgress();
    windows.unloadProgress();
    EXPECT_EQ(capture.text(), "\rShop/Kasse\\x1b[2J.vbp  Datei 1 von 1  Big.frm\x1b[K\r\x1b[K");
}

// The question about existing backups is not asked when the folder holds
// only copies this invocation made; otherwise it is, and without a terminal
// the answer is "Nein".
TEST(ConsoleWindows, ExistingBackupsOfThisInvocationNeedNoQuestion) {
    const MessageBoxRequest question{"Es existiert bereits ein Unterordner \"_BACKUP\".", std::string("ACHTUNG!"),
                                     MsgButtons::YesNo, MsgIcon::Question};
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours);
        StderrCapture capture;
        ConsoleWindows::Settings settings;
        settings.backupsAreOwn = [ours] { return ours; };
        ConsoleWindows windows(settings);
        EXPECT_EQ(windows.messageBox(question), ours ? MsgAnswer::Yes : MsgAnswer::No);
        EXPECT_EQ(capture.text().empty(), ours);
    }
}

// What ended a project's run, for the summary of several: on one line.
TEST(ConsoleWindows, RemembersTheLastErrorOnOneLine) {
    StderrCapture capture;
    ConsoleWindows windows(ConsoleWindows::Settings{});
    EXPECT_EQ(windows.lastError(), "");
    windows.messageBox({"Fehler: 53\r\nDatei nicht gefunden", std::nullopt, MsgButtons::Ok, MsgIcon::None});
    EXPECT_EQ(windows.lastError(), "Fehler: 53 Datei nicht gefunden");
    EXPECT_EQ(capture.text(), "Fehler: 53\nDatei nicht gefunden\n");
}

// A run's error about a file names the file first, as --scan does, on one
// line; what a stopped run had changed follows, and goes to standard error
// like the note after an abort. A dry run changed nothing and says nothing of it.
TEST(ConsoleWindows, ErrorsNameTheirFileAndTheNoteFollows) {
    const std::string note = "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) 2 Datei(en) "
                             "geändert.\r\nMit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen.";
    const std::string noteLf = "Die Konvertierung wurde vorzeitig beendet; bis dahin wurde(n) 2 Datei(en) "
                               "geändert.\nMit \"Wiederherstellen…\" lassen sich diese Änderungen rückgängig machen.\n";
    const std::string file = "/nirgends/Fehlt/M\nodul.bas";  // a line feed in a name stays on the error's line
    struct Case {
        const char* what;
        std::string file;
        std::string note;
        bool dryRun;
        std::string err;
        std::string lastError;
    };
    const Case cases[] = {
        {"a file", file, "", false, "/nirgends/Fehlt/M\nodul.bas: Fehler 76: Pfad nicht gefunden\n",
         "/nirgends/Fehlt/M odul.bas: Fehler 76: Pfad nicht gefunden"},
        {"no file", "", "", false, "Fehler: 76\nPfad nicht gefunden\n", "Fehler: 76 Pfad nicht gefunden"},
        {"with what had changed", file, note, false,
         "/nirgends/Fehlt/M\nodul.bas: Fehler 76: Pfad nicht gefunden\n" + noteLf,
         "/nirgends/Fehlt/M odul.bas: Fehler 76: Pfad nicht gefunden"},
        {"a dry run", file, note, true, "/nirgends/Fehlt/M\nodul.bas: Fehler 76: Pfad nicht gefunden\n",
         "/nirgends/Fehlt/M odul.bas: Fehler 76: Pfad nicht gefunden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StderrCapture capture;
        ConsoleWindows::Settings settings;
        settings.dryRun = c.dryRun;
        ConsoleWindows windows(settings);
        windows.reportError({RunError(err::PathNotFound), c.file, c.note});
        EXPECT_EQ(windows.lastError(), c.lastError);
        EXPECT_EQ(capture.text(), c.err);
    }
    // The note after an abort is no final report: standard error, and not in a dry run.
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun);
        StderrCapture capture;
        ConsoleWindows::Settings settings;
        settings.dryRun = dryRun;
        ConsoleWindows windows(settings);
        windows.messageBox(EarlyEndMessage(2, true));
        EXPECT_EQ(capture.text(), dryRun ? "" : noteLf);
    }
}

TEST(ConsoleWindows, NoProgressLineWhenNotWanted) {
    StderrCapture capture;
    ConsoleWindows::Settings settings = WithProgress();
    settings.showProgress = false;
    ConsoleWindows windows(settings);
    windows.loadProgress();
    windows.setCountCaption("Datei 1 von 1");
    windows.showProgress();
    windows.pumpEvents(PumpPoint::Other);
    windows.unloadProgress();
    EXPECT_EQ(capture.text(), "");
}
#endif

}  // namespace
}  // namespace tulvex::cli
