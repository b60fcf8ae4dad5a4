#pragma once

#include <string>

#include "conversion/run_error_report.h"
#include "interfaces/message_box.h"
#include "interfaces/picture_box.h"
#include "interfaces/pump_point.h"

namespace tulvex {

// Everything the conversion run and the rewriter need from the two windows
// and the toolkit. The wizard implements it on its real windows, the console
// tool on the terminal, the tests with a script and a recorder.
class ConversionWindows {
public:
    virtual ~ConversionWindows() = default;

    // Main window: the member list (entries count from 0), the backup option,
    // the project path (internal path text) and its folder.
    virtual int entryCount() = 0;
    virtual int tickedCount() = 0;
    virtual bool isTicked(int index) = 0;
    virtual std::string entryText(int index) = 0;
    virtual bool backupChecked() = 0;
    virtual void setBackupChecked(bool ticked) = 0;
    virtual std::string projectPath() = 0;
    virtual std::string projectFolder() = 0;
    virtual void setMainEnabled(bool enabled) = 0;

    // Waits for the answer.
    virtual MsgAnswer messageBox(const MessageBoxRequest& request) = 0;
    // Shows the box and gives the answer as the question means it (see
    // SettledAnswer): every question of a run is asked through here, so Esc
    // or a closed box counts the same in every face.
    MsgAnswer ask(const MessageBoxRequest& request) { return SettledAnswer(request, messageBox(request)); }
    // A run-time error that ends a run or a member's conversion. The wizard
    // shows it in a message box (ErrorReportBox); a face without boxes may
    // name the file its own way.
    virtual void reportError(const RunErrorReport& report) { messageBox(ErrorReportBox(report)); }

    // Progress window: loaded from its design values, shown modeless with the
    // main window as owner, unloaded at the end of every run.
    virtual void loadProgress() = 0;
    virtual void showProgress() = 0;
    virtual void unloadProgress() = 0;
    virtual void setCountCaption(const std::string& caption) = 0;
    virtual void setFileCaption(const std::string& caption) = 0;
    virtual PictureBox& fileBar() = 0;     // picProgress1
    virtual PictureBox& overallBar() = 0;  // picProgress2
    // The progress window's own tag. Read after every line of a member, so
    // it is handed out without a copy; the reference is good until the next
    // call of any method here.
    virtual const std::string& progressTag() = 0;

    // Handles pending window events; handlers (the abort button) run inside.
    virtual void pumpEvents(PumpPoint point) = 0;
};

}  // namespace tulvex
