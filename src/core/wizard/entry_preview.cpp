#include "wizard/entry_preview.h"

#include <cstdlib>

#include "conversion/abort_requested.h"
#include "conversion/conversion_run.h"
#include "conversion/quiet_windows.h"
#include "conversion/run_steps.h"
#include "conversion/scan_texts.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "preview/overlay_file_system.h"
#include "preview/predicted_changes.h"

namespace tulvex {

namespace fs = std::filesystem;

namespace {

// The run's windows for a preview: only the previewed entry is converted,
// while the ticked count (for the project file's reference) is that of the
// main window with this entry ticked. No backups (their copies are no change
// of the project); existing backups may be overwritten; no window shows, and
// what the run reports is kept.
class PreviewWindows final : public QuietWindows {
public:
    PreviewWindows(const MainWindowState& state, int index) {
        for (int i = 0; i < state.entryCount(); ++i) addEntry(state.entryText(i), i == index);
        setProject(state.projectPath(), state.projectFolder());
        m_ticked = state.tickedCount() + (state.isTicked(index) ? 0 : 1);
    }

    int tickedCount() override { return m_ticked; }

    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        // What a run that stops had changed by then is no finding: the
        // preview changes nothing.
        if (request.buttons == MsgButtons::Ok && !IsEarlyEndMessage(request)) m_messages.push_back(request.text);
        return QuietWindows::messageBox(request);
    }
    void reportError(const RunErrorReport& report) override { QuietWindows::reportError({report.error, report.file}); }

    const std::vector<std::string>& messages() const { return m_messages; }

private:
    int m_ticked = 0;
    std::vector<std::string> m_messages;
};

// A message box's text on one line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += text[i];
    }
    return out;
}

// "-a,b" or "+c,d" of a hunk header: the number of lines (1 without a comma).
int HunkCount(const std::string& line, char sign) {
    const std::size_t at = line.find(sign, 2);
    if (at == std::string::npos) return 0;
    const std::size_t end = line.find(' ', at);
    const std::string range = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    const std::size_t comma = range.find(',');
    return comma == std::string::npos ? 1 : std::atoi(range.c_str() + comma + 1);
}

}  // namespace

std::vector<PreviewLine> PreviewLines(const std::string& diff) {
    std::vector<PreviewLine> lines;
    int oldLeft = 0;
    int newLeft = 0;
    std::size_t start = 0;
    while (start < diff.size()) {
        std::size_t end = diff.find('\n', start);
        if (end == std::string::npos) end = diff.size();
        std::string text = diff.substr(start, end - start);
        start = end + 1;
        using Kind = PreviewLine::Kind;
        Kind kind = Kind::Note;
        // Inside a hunk the counts say what a line is, so that a removed line
        // "-- x" is not taken for a header.
        if (oldLeft > 0 || newLeft > 0) {
            switch (text.empty() ? ' ' : text[0]) {
            case '-':
                kind = Kind::Removed;
                --oldLeft;
                break;
            case '+':
                kind = Kind::Added;
                --newLeft;
                break;
            case '\\': kind = Kind::Marker; break;
            default:
                kind = Kind::Context;
                --oldLeft;
                --newLeft;
                break;
            }
        } else if (text.starts_with("--- ") || text.starts_with("+++ ")) {
            kind = Kind::Header;
        } else if (text.starts_with("@@ ")) {
            kind = Kind::Hunk;
            oldLeft = HunkCount(text, '-');
            newLeft = HunkCount(text, '+');
        } else if (text.starts_with("\\")) {
            kind = Kind::Marker;
        }
        lines.push_back({kind, std::move(text)});
    }
    return lines;
}

EntryPreview PreviewEntry(const MainWindowState& state, int index) {
    EntryPreview preview;
    const std::string entry = state.entryText(index);
    preview.title = "Vorschau: " + entry;

    PreviewWindows windows(state, index);
    OverlayFileSystem overlay(RealFiles());
    RunResult result;
    {
        ScopedFileSystem scope(overlay);
        result = RunConversion(windows);
    }
    // The run leaves the flag set after a stop; the wizard's next run resets it.
    Module1::SetAbortRequested(false);

    std::string memberDiff;
    std::string projectDiff;
    try {
        const std::string folder = state.projectFolder();
        const fs::path base = folder.empty() ? fs::path() : NativePath(AbsoluteInternal(folder));
        const fs::path project = overlay.changePath(AbsoluteInternal(state.projectPath()));
        for (const auto& change : PredictedChanges(overlay, base, result))
            (change.path == project ? projectDiff : memberDiff) += ChangeDiff(change);
    } catch (const RunError& error) {
        preview.warnings.push_back("Fehler " + Str(error.number()) + ": " + error.description());
    }
    if (memberDiff.empty()) memberDiff = "Keine Änderung an " + entry + ".\n";
    preview.diff = memberDiff + projectDiff;
    preview.lines = PreviewLines(preview.diff);

    bool stateNamesTheFailure = false;
    if (const MemberScan* scan = state.entryScan(index)) {
        stateNamesTheFailure = scan->state == MemberState::Missing || scan->state == MemberState::Unreadable;
        const std::string stateText = MemberStateText(*scan);
        if (!stateText.empty()) preview.warnings.push_back(stateText);
        for (const auto& warning : scan->warnings)
            preview.warnings.push_back((warning.line > 0 ? "Zeile " + Str(warning.line) + ": " : std::string()) +
                                       WarningText(warning));
    }
    for (const auto& warning : state.projectWarnings())
        preview.warnings.push_back("Projektdatei: " + WarningText(warning));
    // The final report is no finding; anything else the run said is.
    std::vector<std::string> said = windows.messages();
    if (result.ending == RunEnding::Completed && !said.empty()) said.pop_back();
    // The run converts this one member; when it fails there, its report is
    // the error the file's state above already names, found the same way.
    if (result.ending == RunEnding::MemberFailed && stateNamesTheFailure && !said.empty()) said.pop_back();
    for (const auto& text : said) preview.warnings.push_back(OneLine(text));
    return preview;
}

std::optional<EntryPreview> PreviewForWindow(const MainWindowState& state, MainWindowView& view, int index) {
    if (index < 0 || index >= state.entryCount() || !state.listEnabled()) return std::nullopt;
    std::optional<EntryPreview> preview;
    std::optional<RunError> failure;
    view.setBusy(true);
    try {
        preview = PreviewEntry(state, index);
    } catch (const RunError& error) {
        failure = error;
    } catch (...) {
        view.setBusy(false);
        throw;
    }
    // Off before anything is asked of the user.
    view.setBusy(false);
    if (failure) view.showMessage({ErrorReportText(*failure), std::nullopt, MsgButtons::Ok, MsgIcon::None});
    return preview;
}

PreviewLineStyle StyleOf(PreviewLine::Kind kind) {
    switch (kind) {
    case PreviewLine::Kind::Removed: return {true, 0x00E0E0FF, true, 0x000000A0, false};
    case PreviewLine::Kind::Added: return {true, 0x00E0F8E0, true, 0x00006000, false};
    case PreviewLine::Kind::Hunk: return {false, 0x00FFFFFF, true, 0x00A00000, false};
    case PreviewLine::Kind::Header: return {false, 0x00FFFFFF, false, 0x00000000, true};
    case PreviewLine::Kind::Note:
    case PreviewLine::Kind::Marker: return {false, 0x00FFFFFF, true, 0x00606060, false};
    case PreviewLine::Kind::Context: break;
    }
    return {};
}

}  // namespace tulvex
