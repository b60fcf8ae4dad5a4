#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_windows.h"
#include "support/recording_picture_box.h"

namespace tulvex::test {

// The tests' face of the two windows: a member list and options set up by the
// test, message boxes answered from a script, and a log of every call that
// changes something or waits for the user, in order. Pumps can run a handler
// of the test, e.g. to press abort at a chosen pump.
//
// Log entries: "setBackupChecked:1", "setMainEnabled:0", "messageBox:<text>",
// "loadProgress", "showProgress", "unloadProgress", "setCountCaption:<text>",
// "setFileCaption:<text>", "fileBar.clear", "fileBar.fill:<right edge>",
// "fileBar.print:<text>" (likewise "overallBar."), "pump:AfterLine",
// "pump:Other".
//
// Clears Module1::AbortRequested when made and when gone, so that no test
// passes the flag on to the next.
class FakeWindows final : public ConversionWindows {
public:
    struct Entry {
        std::string text;
        bool ticked = false;
    };

    FakeWindows();
    // Reports scripted message boxes that never came as a test failure.
    ~FakeWindows() override;
    FakeWindows(const FakeWindows&) = delete;
    FakeWindows& operator=(const FakeWindows&) = delete;

    // --- set-up -----------------------------------------------------------
    void addEntry(std::string text, bool ticked);
    void setTicked(int index, bool ticked);
    void setProjectPath(std::string path) { m_projectPath = std::move(path); }
    void setProjectFolder(std::string folder) { m_projectFolder = std::move(folder); }
    // The progress window's tag; "100" by design, restored on every load.
    void setProgressTag(std::string tag) { m_progressTag = std::move(tag); }

    // The next message box is answered with `answer`; with a text, the box
    // must show exactly that text. A box beyond the script, a different text
    // or an answer its buttons cannot give fails the test.
    void expectMessage(MsgAnswer answer);
    void expectMessage(std::string text, MsgAnswer answer);
    // The next box, which must show `text`, is closed by Esc or its close
    // box: answered Cancel whatever its buttons, as some platforms' boxes do.
    void expectClosed(std::string text);
    std::size_t pendingAnswers() const { return m_script.size(); }

    // Runs inside every pump, with the pump's number (from 1) and point.
    void setPumpHandler(std::function<void(int number, PumpPoint point)> handler);
    // Sets AbortRequested during pump `number` (1-based), as the abort
    // button's handler would.
    void abortAtPump(int number);

    // --- records ----------------------------------------------------------
    const std::vector<std::string>& calls() const { return m_calls; }
    std::vector<std::string> callsStartingWith(std::string_view prefix) const;
    std::size_t countCalls(std::string_view prefix) const;
    void forgetCalls() { m_calls.clear(); }

    const std::vector<MessageBoxRequest>& messages() const { return m_messages; }
    const std::vector<PumpPoint>& pumps() const { return m_pumps; }
    int pumpCount() const { return static_cast<int>(m_pumps.size()); }

    RecordingPictureBox& fileBarBox() { return m_fileBar; }
    RecordingPictureBox& overallBarBox() { return m_overallBar; }
    const std::string& fileCaption() const { return m_fileCaption; }
    const std::string& countCaption() const { return m_countCaption; }
    bool mainEnabled() const { return m_mainEnabled; }
    bool progressLoaded() const { return m_progressLoaded; }
    bool progressShown() const { return m_progressShown; }
    // Progress window calls (captions, bars, tag) made while it was unloaded.
    int progressUsesWhileUnloaded() const { return m_usesWhileUnloaded; }

    // --- ConversionWindows ------------------------------------------------
    int entryCount() override;
    int tickedCount() override;
    bool isTicked(int index) override;
    std::string entryText(int index) override;
    bool backupChecked() override { return m_backupChecked; }
    void setBackupChecked(bool ticked) override;
    std::string projectPath() override { return m_projectPath; }
    std::string projectFolder() override { return m_projectFolder; }
    void setMainEnabled(bool enabled) override;

    MsgAnswer messageBox(const MessageBoxRequest& request) override;

    void loadProgress() override;
    void showProgress() override;
    void unloadProgress() override;
    void setCountCaption(const std::string& caption) override;
    void setFileCaption(const std::string& caption) override;
    PictureBox& fileBar() override;
    PictureBox& overallBar() override;
    const std::string& progressTag() override;

    void pumpEvents(PumpPoint point) override;

private:
    struct ScriptedAnswer {
        std::optional<std::string> text;
        MsgAnswer answer;
        bool closed = false;
    };

    void record(std::string entry) { m_calls.push_back(std::move(entry)); }
    void touchProgress();
    bool validIndex(int index, const char* what) const;

    std::vector<Entry> m_entries;
    bool m_backupChecked = true;
    std::string m_projectPath;
    std::string m_projectFolder;
    bool m_mainEnabled = true;

    std::deque<ScriptedAnswer> m_script;
    std::vector<MessageBoxRequest> m_messages;

    bool m_progressLoaded = false;
    bool m_progressShown = false;
    int m_usesWhileUnloaded = 0;
    std::string m_countCaption;
    std::string m_fileCaption;
    std::string m_progressTag = "100";

    std::vector<std::string> m_calls;
    RecordingPictureBox m_fileBar;
    RecordingPictureBox m_overallBar;

    std::vector<PumpPoint> m_pumps;
    std::function<void(int, PumpPoint)> m_pumpHandler;
    int m_abortAtPump = 0;
};

const char* ToString(PumpPoint point);

}  // namespace tulvex::test
