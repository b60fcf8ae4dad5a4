#pragma once

#include <string>
#include <vector>

#include "conversion/quiet_windows.h"
#include "support/recording_picture_box.h"
#include "support/sweep_fixture.h"
#include "support/temp_folder.h"

namespace tulvex::test {

// The windows of a sweep over the fixture of sweep_fixture.h: every entry
// ticked, backups as chosen, every question answered so that the run goes
// on, and a note of any error shown.
class SweepWindows final : public QuietWindows {
public:
    SweepWindows(const TempFolder& dir, const std::vector<SweepMember>& members, bool backups) {
        for (const auto& member : members) addEntry(member.entry);
        setProject(dir.internal("Demo.vbp"), dir.internal());
        setBackupChecked(backups);
    }

    bool errorShown = false;

    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        if (request.text.rfind("Fehler: ", 0) == 0) errorShown = true;
        return QuietWindows::messageBox(request);
    }
    // Bars that draw as the wizard's do, forgetting each picture at the next pump.
    PictureBox& fileBar() override { return m_fileBar; }
    PictureBox& overallBar() override { return m_overallBar; }
    void pumpEvents(PumpPoint) override { m_fileBar.forgetDrawings(); }

private:
    RecordingPictureBox m_fileBar;
    RecordingPictureBox m_overallBar;
};

}  // namespace tulvex::test
