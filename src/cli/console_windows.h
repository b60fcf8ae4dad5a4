#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "cli/console_picture_box.h"
#include "cli/progress_line.h"
#include "conversion/conversion_windows.h"

namespace tulvex::cli {

// Ctrl-C before the member loop: the tool ends at once, before the run
// changes anything more.
class ToolInterrupted : public std::exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};

// The console's face of the two windows. The member list and the options
// come from the command line; message boxes become output on the standard
// streams or questions on the terminal; the bars become the progress line;
// the pump turns Ctrl-C into the abort request.
class ConsoleWindows final : public ConversionWindows {
public:
    struct Settings {
        std::vector<std::string> entries;  // in list order
        std::vector<bool> ticked;          // one per entry
        bool backups = true;
        std::string projectPath;  // internal path text
        std::string projectFolder;
        // "Ja" to the question about existing backups without asking.
        bool overwriteBackups = false;
        // Ask that question on the terminal; otherwise it gets "Nein".
        bool askOnTerminal = false;
        // The final report is not printed: the dry run prints its own.
        bool dryRun = false;
        bool showProgress = false;
        // Named in front of the progress line (the project, when one of several).
        std::string progressLabel = {};
        // True when every file in the existing backup folder is a copy that
        // this invocation made itself (an earlier project of the same folder):
        // then there is nothing to ask about.
        std::function<bool()> backupsAreOwn = {};
        // Standard output carries a JSON document: the final report stays off it.
        bool json = false;
    };

    explicit ConsoleWindows(Settings settings);

    int entryCount() override;
    int tickedCount() override;
    bool isTicked(int index) override;
    std::string entryText(int index) override;
    bool backupChecked() override;
    void setBackupChecked(bool ticked) override;
    std::string projectPath() override;
    std::string projectFolder() override;
    void setMainEnabled(bool) override {}

    MsgAnswer messageBox(const MessageBoxRequest& request) override;
    // On standard error, an error about a file as compilers and --scan name
    // one: "PATH: Fehler N: description", then the run's note, if any.
    void reportError(const RunErrorReport& report) override;

    void loadProgress() override;
    void showProgress() override;
    void unloadProgress() override;
    void setCountCaption(const std::string& caption) override { m_countCaption = caption; }
    void setFileCaption(const std::string& caption) override { m_fileCaption = caption; }
    PictureBox& fileBar() override { return m_fileBar; }
    PictureBox& overallBar() override { return m_overallBar; }
    // The file bar's scale: percent.
    const std::string& progressTag() override { return m_progressTag; }

    void pumpEvents(PumpPoint point) override;

    // The last error the run reported, on one line (for a file: its path in
    // front, as it was shown); empty when none.
    const std::string& lastError() const { return m_lastError; }
    // Every message with an OK button the run showed, in order, lines joined by LF.
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    // Until the run loads the progress window, Ctrl-C ends the tool at once.
    void endIfInterrupted() const;
    MsgAnswer askYesNo(const MessageBoxRequest& request);
    void refreshProgress();

    Settings m_settings;
    bool m_loopReached = false;
    std::string m_countCaption;
    std::string m_fileCaption;
    ConsolePictureBox m_fileBar;
    ConsolePictureBox m_overallBar;
    const std::string m_progressTag = "100";
    ProgressLine m_progress;
    std::string m_lastError;
    std::vector<std::string> m_messages;
};

}  // namespace tulvex::cli
