#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion_windows.h"
#include "interfaces/null_picture_box.h"

namespace tulvex {

// The two windows doing nothing: a member list and options as set up, every
// question answered so that a run goes on ("Nein" to the backup prompt keeps
// the choice, "Ja" to overwriting existing backups), bars that keep nothing,
// and the progress window's tag "100", so that the file bar's value is
// computed for every line as in the wizard. A preview, tests and fuzz targets
// derive from it and override what they watch. Header-only for the fuzz targets.
class QuietWindows : public ConversionWindows {
public:
    void addEntry(std::string text, bool ticked = true) {
        m_entries.push_back(std::move(text));
        m_ticked.push_back(ticked);
    }
    // Internal path texts; the folder ends with a backslash.
    void setProject(std::string path, std::string folder) {
        m_projectPath = std::move(path);
        m_projectFolder = std::move(folder);
    }

    int entryCount() override { return static_cast<int>(m_entries.size()); }
    int tickedCount() override { return static_cast<int>(std::count(m_ticked.begin(), m_ticked.end(), true)); }
    bool isTicked(int index) override { return m_ticked[static_cast<std::size_t>(index)]; }
    std::string entryText(int index) override { return m_entries[static_cast<std::size_t>(index)]; }
    bool backupChecked() override { return m_backups; }
    void setBackupChecked(bool ticked) override { m_backups = ticked; }
    std::string projectPath() override { return m_projectPath; }
    std::string projectFolder() override { return m_projectFolder; }
    void setMainEnabled(bool) override {}

    MsgAnswer messageBox(const MessageBoxRequest& request) override {
        switch (request.buttons) {
        case MsgButtons::YesNoCancel: return MsgAnswer::No;
        case MsgButtons::YesNo: return MsgAnswer::Yes;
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
    void pumpEvents(PumpPoint) override {}

private:
    std::vector<std::string> m_entries;
    std::vector<bool> m_ticked;
    bool m_backups = false;
    std::string m_projectPath;
    std::string m_projectFolder;
    NullPictureBox m_fileBar;
    NullPictureBox m_overallBar;
    const std::string m_progressTag = "100";
};

}  // namespace tulvex
