#include "qt/wizard_windows.h"

#include <QLabel>

#include "conversion/conversion_run.h"
#include "platform/run_error.h"
#include "qt/form1.h"
#include "qt/frm_progress.h"
#include "qt/message_box_qt.h"
#include "qt/picture_box_qt.h"
#include "qt/pump_events.h"

namespace tulvex {

WizardWindows::WizardWindows(Form1& form) : m_form(form) {}

WizardWindows::~WizardWindows() = default;

// The list, its ticks and the project come from the window's behaviour; only
// the backup option is read from its widget.
int WizardWindows::entryCount() { return m_form.state().entryCount(); }
int WizardWindows::tickedCount() { return m_form.state().tickedCount(); }
bool WizardWindows::isTicked(int index) { return m_form.state().isTicked(index); }
std::string WizardWindows::entryText(int index) { return m_form.state().entryText(index); }
bool WizardWindows::backupChecked() { return m_form.backupChecked(); }
void WizardWindows::setBackupChecked(bool ticked) { m_form.setBackupChecked(ticked); }
std::string WizardWindows::projectPath() { return m_form.state().projectPath(); }
std::string WizardWindows::projectFolder() { return m_form.state().projectFolder(); }

void WizardWindows::setMainEnabled(bool enabled) {
    // Disabled, the main window still receives close requests; while the run
    // pumps events nothing may destroy it under the run's feet.
    m_form.state().setRunActive(!enabled);
    m_form.setEnabled(enabled);
}

MsgAnswer WizardWindows::messageBox(const MessageBoxRequest& request) {
    QWidget* owner = m_progress && m_progress->isVisible() ? static_cast<QWidget*>(m_progress.get()) : &m_form;
    return qt::ShowMessageBox(owner, request);
}

frmProgress& WizardWindows::progress() {
    // The run uses the window only between loading and unloading it.
    if (!m_progress) RaiseError(err::InvalidArgument);
    return *m_progress;
}

void WizardWindows::loadProgress() { m_progress = std::make_unique<frmProgress>(); }
void WizardWindows::showProgress() {
    progress().showWithOwner(&m_form);
    // The window is painted at the run's next pump, however soon it comes.
    qt::MakeNextPumpReal();
}
void WizardWindows::unloadProgress() { m_progress.reset(); }

void WizardWindows::setCountCaption(const std::string& caption) {
    progress().lblCount()->setText(QString::fromStdString(caption));
}

void WizardWindows::setFileCaption(const std::string& caption) {
    progress().lblFile()->setText(QString::fromStdString(caption));
}

PictureBox& WizardWindows::fileBar() { return *progress().picProgress1(); }
PictureBox& WizardWindows::overallBar() { return *progress().picProgress2(); }
const std::string& WizardWindows::progressTag() { return progress().tag(); }

void WizardWindows::pumpEvents(PumpPoint point) { qt::PumpEvents(point); }

void ConnectConversionRun(Form1& form) {
    form.setStartHandler([&form] {
        WizardWindows windows(form);
        RunConversion(windows);
        // What the run changed on disk shows in the counts at once.
        form.state().refreshCounts();
    });
}

}  // namespace tulvex
