/*
 * Carries out the wizard's window operations on Win32 by forwarding them to two windows: the main
 * form, held by reference, and a progress window that exists only between loadProgress and
 * unloadProgress. Captions, bars and the tag are reached through progress(), which raises an error
 * while no progress window is loaded, so loading has to come first.
 */
#include "win32/wizard_windows.h"

#include "conversion/conversion_run.h"
#include "wizard/restore_button.h"
#include "platform/run_error.h"
#include "win32/form1.h"
#include "win32/frm_progress.h"
#include "win32/message_box_win32.h"
#include "win32/pump_events.h"

namespace tulvex::win32 {

WizardWindows::WizardWindows(Form1& form) : WizardWindowsBase(form.state()), m_form(form) {}

WizardWindows::~WizardWindows() = default;

bool WizardWindows::backupChecked() { return m_form.backupChecked(); }
void WizardWindows::setBackupChecked(bool ticked) { m_form.setBackupChecked(ticked); }

void WizardWindows::enableMainWindow(bool enabled) { EnableWindow(m_form.hwnd(), enabled ? TRUE : FALSE); }

MsgAnswer WizardWindows::messageBox(const MessageBoxRequest& request) {
    // Between loading and showing, the progress window exists but has not been shown yet, so the
    // main form stays the owner until showProgress has run.
    HWND owner = m_progress && m_progressShown ? m_progress->hwnd() : m_form.hwnd();
    return ShowMessageBox(owner, request);
}

frmProgress& WizardWindows::progress() {
    // The run uses the window only between loading and unloading it.
    if (!m_progress) RaiseError(err::InvalidArgument);
    return *m_progress;
}

void WizardWindows::loadProgress() {
    // Loading again replaces the old window, and clearing the flag keeps the new one from owning
    // message boxes too early.
    m_progress = std::make_unique<frmProgress>(m_form.hwnd());
    m_progressShown = false;
}

void WizardWindows::showProgress() {
    progress().show();
    m_progressShown = true;
    // The window is painted at the run's next pump, however soon it comes.
    MakeNextPumpReal();
}

void WizardWindows::unloadProgress() {
    m_progress.reset();
    m_progressShown = false;
}

void WizardWindows::setCountCaption(const std::string& caption) { progress().setCountCaption(caption); }
void WizardWindows::setFileCaption(const std::string& caption) { progress().setFileCaption(caption); }
PictureBox& WizardWindows::fileBar() { return progress().picProgress1(); }
PictureBox& WizardWindows::overallBar() { return progress().picProgress2(); }
const std::string& WizardWindows::progressTag() { return progress().tag(); }

void WizardWindows::pumpEvents(PumpPoint point) { PumpEvents(point); }

void ConnectConversionRun(Form1& form) { ConnectRunButtons<WizardWindows>(form); }

}  // namespace tulvex::win32
