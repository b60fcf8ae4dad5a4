#pragma once

#include <string>

#include "conversion/conversion_windows.h"
#include "fuzz_support.h"
#include "support/null_picture_box.h"

namespace tulvex::fuzz {

// The windows around the rewriter while it is fuzzed: a file bar with a
// maximum, so that the bar's value is computed for every line, and no
// message box ever expected, since nothing in a member's text may fail.
class QuietWindows final : public ConversionWindows {
public:
    int entryCount() override { return 0; }
    int tickedCount() override { return 0; }
    bool isTicked(int) override { return false; }
    std::string entryText(int) override { return {}; }
    bool backupChecked() override { return false; }
    void setBackupChecked(bool) override {}
    std::string projectPath() override { return {}; }
    std::string projectFolder() override { return {}; }
    void setMainEnabled(bool) override {}
    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        Trap("message box: " + Shown(request.text));
    }
    void loadProgress() override {}
    void showProgress() override {}
    void unloadProgress() override {}
    void setCountCaption(const std::string&) override {}
    void setFileCaption(const std::string&) override {}
    PictureBox& fileBar() override { return m_fileBar; }
    PictureBox& overallBar() override { return m_overallBar; }
    const std::string& progressTag() override { return m_progressTag; }
    void pumpEvents(PumpPoint) override {}

private:
    test::NullPictureBox m_fileBar;
    test::NullPictureBox m_overallBar;
    const std::string m_progressTag = "100";
};

}  // namespace tulvex::fuzz
