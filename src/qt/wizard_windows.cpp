/*
 * Lets a conversion run drive the real windows. Calls about the main window go to the form, while
 * those about progress go through progress(), which raises an error when no progress window is
 * loaded. The run must therefore load the window before it shows it or sets captions and bars.
 */
#include "qt/wizard_windows.h"

#include <QLabel>

#include "wizard/restore_button.h"
#include "platform/run_error.h"
#include "qt/form1.h"
#include "qt/frm_progress.h"
#include "qt/message_box_qt.h"
#include "qt/picture_box_qt.h"
#include "qt/pump_events.h"

namespace tulvex {

WizardWindows::WizardWindows(Form1& form) : WizardWindowsBase(form.state()), m_form(form) {}

// Defined where frmProgress is a complete type, which unique_ptr needs to delete it.
WizardWindows::~WizardWindows() = default;

bool WizardWindows::backupChecked() { return m_form.backupChecked(); }
void WizardWindows::setBackupChecked(bool ticked) { m_form.setBackupChecked(ticked); }

void WizardWindows::enableMainWindow(bool enabled) { m_form.setEnabled(enabled); }

MsgAnswer WizardWindows::messageBox(const MessageBoxRequest& request) {
    // The progress window owns the box only while it is on screen; before loading, before showing
    // and after unloading the main window does.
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
// Does nothing when no window is loaded; a reference from progress() must not be used afterwards.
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

void ConnectConversionRun(Form1& form) { ConnectRunButtons<WizardWindows>(form); }

}  // namespace tulvex
