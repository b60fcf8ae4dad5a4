#pragma once

#include <memory>

#include "wizard/wizard_windows_base.h"

namespace tulvex {

class Form1;
class frmProgress;

// The conversion run's view of the wizard: the real main window and the
// progress window, which lives only while a run loads it.
class WizardWindows final : public WizardWindowsBase {
public:
    explicit WizardWindows(Form1& form);
    ~WizardWindows() override;

    bool backupChecked() override;
    void setBackupChecked(bool ticked) override;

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
    void enableMainWindow(bool enabled) override;
    frmProgress& progress();

    Form1& m_form;
    std::unique_ptr<frmProgress> m_progress;
};

// Wires "Starten" of the main window to the conversion run, and
// "Wiederherstellen…" to the restore.
void ConnectConversionRun(Form1& form);

}  // namespace tulvex
