#pragma once

#include <memory>

#include "conversion/conversion_windows.h"

namespace tulvex {

class Form1;
class frmProgress;

// The conversion run's view of the wizard: the real main window and the
// progress window, which lives only while a run loads it.
class WizardWindows final : public ConversionWindows {
public:
    explicit WizardWindows(Form1& form);
    ~WizardWindows() override;

    int entryCount() override;
    int tickedCount() override;
    bool isTicked(int index) override;
    std::string entryText(int index) override;
    bool backupChecked() override;
    void setBackupChecked(bool ticked) override;
    std::string projectPath() override;
    std::string projectFolder() override;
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
    frmProgress& progress();

    Form1& m_form;
    std::unique_ptr<frmProgress> m_progress;
};

// Wires "Starten" of the main window to the conversion run, and
// "Wiederherstellen…" to the restore.
void ConnectConversionRun(Form1& form);

}  // namespace tulvex
