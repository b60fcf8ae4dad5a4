#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_windows.h"
#include "support/recording_picture_box.h"
#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

namespace tulvex::test {

// The windows of a sweep over the fixture of sweep_fixture.h: every entry
// ticked, backups as chosen, every question answered so that the run goes
// on, and a note of any error shown.
class SweepWindows final : public ConversionWindows {
public:
    SweepWindows(const TempFolder& dir, const std::vector<SweepMember>& members, bool backups)
        : m_dir(dir), m_members(members), m_backups(backups) {}

    bool errorShown = false;

    int entryCount() override { return static_cast<int>(m_members.size()); }
    int tickedCount() override { return entryCount(); }
    bool isTicked(int) override { return true; }
    std::string entryText(int i) override { return m_members[static_cast<std::size_t>(i)].entry; }
    bool backupChecked() override { return m_backups; }
    void setBackupChecked(bool on) override { m_backups = on; }
    std::string projectPath() override { return m_dir.internal("Demo.vbp"); }
    std::string projectFolder() override { return m_dir.internal(); }
    void setMainEnabled(bool) override {}
    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        if (request.text.rfind("Fehler: ", 0) == 0) errorShown = true;
        switch (request.buttons) {
        case MsgButtons::YesNoCancel: return MsgAnswer::No;  // the backup prompt: keep the choice
        case MsgButtons::YesNo: return MsgAnswer::Yes;       // existing backups: go on
        default: return MsgAnswer::Ok;
        }
    }
    void loadProgress() override {}
    void showProgress() override {}
    void unloadProgress() override {}
    void setCountCaption(const std::string&) override {}
    void setFileCaption(const std::string&) override {}
    PictureBox& fileBar() override { return m_fileBar; }
    PictureBox& overallBar() override { return m_overallBar; }
    const std::string& progressTag() override { return m_progressTag; }
    void pumpEvents(PumpPoint) override { m_fileBar.forgetDrawings(); }

private:
    const TempFolder& m_dir;
    const std::vector<SweepMember>& m_members;
    bool m_backups;
    RecordingPictureBox m_fileBar;
    RecordingPictureBox m_overallBar;
    const std::string m_progressTag = "100";
};

}  // namespace tulvex::test
