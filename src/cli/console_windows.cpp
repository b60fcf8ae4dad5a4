#include "cli/console_windows.h"

#include <algorithm>

#include "cli/scan_report.h"
#include "cli/shown_text.h"
#include "conversion/run_steps.h"
#include "platform/numbers.h"
#include "conversion/abort_requested.h"
#include "platform/terminal.h"
#include "platform/text.h"

namespace tulvex::cli {

namespace {

// Message texts break lines with CR LF; the console writes plain LF.
std::string WithLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

enum class Reply { Yes, No, Unknown };

Reply ParseReply(std::string_view answer) {
    answer = Trim(answer);
    const std::string lowered = LowerCase(answer);
    if (lowered == "j" || lowered == "ja" || lowered == "y" || lowered == "yes") return Reply::Yes;
    if (lowered == "n" || lowered == "nein" || lowered == "no") return Reply::No;
    return Reply::Unknown;
}

}  // namespace

ConsoleWindows::ConsoleWindows(Settings settings)
    : m_settings(std::move(settings)), m_progress(m_settings.showProgress) {
    m_settings.ticked.resize(m_settings.entries.size(), false);
}

void ConsoleWindows::endIfInterrupted() const {
    if (!m_loopReached && InterruptRequested()) throw ToolInterrupted();
}

int ConsoleWindows::entryCount() {
    endIfInterrupted();
    return static_cast<int>(m_settings.entries.size());
}

int ConsoleWindows::tickedCount() {
    endIfInterrupted();
    return static_cast<int>(std::count(m_settings.ticked.begin(), m_settings.ticked.end(), true));
}

bool ConsoleWindows::isTicked(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < m_settings.ticked.size() &&
           m_settings.ticked[static_cast<std::size_t>(index)];
}

std::string ConsoleWindows::entryText(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_settings.entries.size()) return {};
    return m_settings.entries[static_cast<std::size_t>(index)];
}

bool ConsoleWindows::backupChecked() {
    endIfInterrupted();
    return m_settings.backups;
}

void ConsoleWindows::setBackupChecked(bool ticked) { m_settings.backups = ticked; }

std::string ConsoleWindows::projectPath() {
    endIfInterrupted();
    return m_settings.projectPath;
}

std::string ConsoleWindows::projectFolder() {
    endIfInterrupted();
    return m_settings.projectFolder;
}

MsgAnswer ConsoleWindows::messageBox(const MessageBoxRequest& request) {
    endIfInterrupted();
    m_progress.erase();
    switch (request.buttons) {
    case MsgButtons::YesNoCancel:
        // The backup prompt comes only when backups are off, which only
        // --no-backup does; that option is itself the answer.
        return MsgAnswer::No;
    case MsgButtons::YesNo: return askYesNo(request);
    case MsgButtons::Ok: break;
    }
    // A dry run changes nothing on the disk, whatever its view of the files says.
    if (m_settings.dryRun && IsEarlyEndMessage(request)) return MsgAnswer::Ok;
    // The final report is what scripts read, on standard output; errors may
    // name a member's file as the project file gives it. What a run that
    // stopped early had changed is no result: it goes with the errors.
    const Stream stream =
        request.icon == MsgIcon::Information && !IsEarlyEndMessage(request) ? Stream::Out : Stream::Err;
    if (stream == Stream::Err) {
        m_lastError = WithLf(request.text);
        std::replace(m_lastError.begin(), m_lastError.end(), '\n', ' ');
    }
    // A dry run's final report names files that stay as they are.
    if (!(stream == Stream::Out && m_settings.dryRun)) m_messages.push_back(WithLf(request.text));
    if (stream == Stream::Out && (m_settings.dryRun || m_settings.json)) return MsgAnswer::Ok;
    Write(stream, Shown(stream, WithLf(request.text), KeepControls::LineFeeds) + "\n");
    return MsgAnswer::Ok;
}

void ConsoleWindows::reportError(const RunErrorReport& report) {
    endIfInterrupted();
    m_progress.erase();
    const RunError& error = report.error;
    const std::string number = Str(error.number());
    std::string text;
    std::string shown;
    if (report.file.empty()) {
        text = "Fehler: " + number + "\n" + error.description();
        shown = Shown(Stream::Err, text, KeepControls::LineFeeds);
        m_lastError = "Fehler: " + number + " " + error.description();
    } else {
        // A name may hold a line feed: on a terminal it is escaped like any
        // control character, so that the error stays on its one line.
        std::string path;
        try {
            path = ShownFilePath(report.file);
        } catch (const std::exception&) {
            path = NativeText(report.file);  // a name the library cannot carry as a path
        }
        const std::string rest = ": Fehler " + number + ": " + error.description();
        text = path + rest;
        shown = Shown(Stream::Err, path, KeepControls::None) + rest;
        m_lastError = text;
        std::replace(m_lastError.begin(), m_lastError.end(), '\n', ' ');
    }
    // A dry run changes nothing on the disk, whatever its view of the files says.
    if (!report.note.empty() && !m_settings.dryRun) {
        text += "\n" + WithLf(report.note);
        shown += "\n" + WithLf(report.note);
    }
    m_messages.push_back(text);
    Write(Stream::Err, shown + "\n");
}

MsgAnswer ConsoleWindows::askYesNo(const MessageBoxRequest& request) {
    if (m_settings.overwriteBackups || m_settings.dryRun) return MsgAnswer::Yes;
    if (m_settings.backupsAreOwn && m_settings.backupsAreOwn()) return MsgAnswer::Yes;

    std::string question;
    if (request.title) question += *request.title + "\n";
    question += WithLf(request.text) + " [J/N] ";
    if (!m_settings.askOnTerminal) {
        Write(Stream::Err,
              question + "N\n(keine Eingabe am Terminal: Antwort \"Nein\"; --overwrite-backups antwortet \"Ja\")\n");
        return MsgAnswer::No;
    }

    // Nothing has changed on disk while the question waits: Ctrl-C ends the tool.
    ExitAtOnceScope exitAtOnce;
    Write(Stream::Err, question);
    for (;;) {
        std::string line;
        if (ReadLine(line) == ReadResult::EndOfInput) {
            Write(Stream::Err, "\n");
            return MsgAnswer::No;
        }
        switch (ParseReply(line)) {
        case Reply::Yes: return MsgAnswer::Yes;
        case Reply::No: return MsgAnswer::No;
        case Reply::Unknown: Write(Stream::Err, "Bitte J (Ja) oder N (Nein) eingeben: "); break;
        }
    }
}

void ConsoleWindows::loadProgress() {
    // From here on the run ends by itself: the loop's first pump sees Ctrl-C.
    m_loopReached = true;
    m_countCaption.clear();
    m_fileCaption.clear();
    m_fileBar.clear();
    m_overallBar.clear();
}

void ConsoleWindows::showProgress() { refreshProgress(); }

void ConsoleWindows::unloadProgress() { m_progress.erase(); }

void ConsoleWindows::refreshProgress() {
    if (m_settings.progressLabel.empty()) {
        m_progress.show(m_countCaption, m_fileCaption, m_fileBar.text());
        return;
    }
    // At most once per interval: the copy costs nothing per line.
    m_progress.show(EscapeControls(m_settings.progressLabel, KeepControls::None) + "  " + m_countCaption, m_fileCaption,
                    m_fileBar.text());
}

void ConsoleWindows::pumpEvents(PumpPoint) {
    // The run resets the flag before its loop; a Ctrl-C that came earlier,
    // while the project file was updated, still stops the loop at once.
    if (InterruptRequested()) Module1::SetAbortRequested(true);
    if (m_progress.enabled() && m_progress.due()) refreshProgress();
}

}  // namespace tulvex::cli
