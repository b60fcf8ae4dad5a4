#pragma once

#include <string>

#include "conversion/conversion_windows.h"
#include "wizard/main_window.h"

namespace tulvex {

// The conversion run's view of a wizard, as far as every face shares it: the
// list, its ticks and the project come from the window's behaviour, and a
// disabled main window refuses to close until the run is over. A face adds
// its widgets: the backup option, enabling the window, the message box, the
// progress window and the event pump.
class WizardWindowsBase : public ConversionWindows {
public:
    explicit WizardWindowsBase(MainWindowState& state) : m_state(state) {}

    int entryCount() override { return m_state.entryCount(); }
    int tickedCount() override { return m_state.tickedCount(); }
    bool isTicked(int index) override { return m_state.isTicked(index); }
    std::string entryText(int index) override { return m_state.entryText(index); }
    std::string projectPath() override { return m_state.projectPath(); }
    std::string projectFolder() override { return m_state.projectFolder(); }

    void setMainEnabled(bool enabled) final {
        // Disabled, the main window still receives close requests; while the
        // run pumps events nothing may destroy it under the run's feet.
        m_state.setRunActive(!enabled);
        enableMainWindow(enabled);
    }

protected:
    virtual void enableMainWindow(bool enabled) = 0;

private:
    MainWindowState& m_state;
};

}  // namespace tulvex
