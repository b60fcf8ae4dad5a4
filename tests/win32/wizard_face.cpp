/*
 * Drives the wizard's main window from the thread that owns it. The input helpers send or post
 * window messages and then drain the queue through PumpWaiting, so what they set off has been
 * handled when they return. SetUp comes first, because the window it creates is what the other
 * members work on.
 */
#include "wizard_face.h"

#include "platform/wide_text.h"
#include "win32/pump_events.h"

namespace tulvex::test {

void PumpWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) win32::ProcessMessage(message);
}

void WizardFace::SetUp() {
    m_form = std::make_unique<win32::Form1>();
    m_form->show(SW_SHOWNORMAL);
    SetForegroundWindow(m_form->hwnd());
    SetActiveWindow(m_form->hwnd());
    PumpWaiting();
}

void WizardFace::TearDown() {
    // Destroyed before the last pump, so messages left over from closing the window don't reach
    // the next test.
    m_form.reset();
    PumpWaiting();
}

void WizardFace::openProject(const std::filesystem::path& project) {
    m_form->projectPathChosen(WideToUtf8(project.wstring()));
    PumpWaiting();
}

void WizardFace::click(win32::Form1Control id) {
    SendMessageW(control(id), BM_CLICK, 0, 0);
    PumpWaiting();
}

void WizardFace::pressKey(UINT virtualKey) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    PostMessageW(focus, WM_KEYDOWN, virtualKey, 1);
    // Bits 30 and 31 mark a release: the key was down and is now going up.
    PostMessageW(focus, WM_KEYUP, virtualKey, 1 | (1u << 30) | (1u << 31));
    PumpWaiting();
}

void WizardFace::pressAltKey(char letter) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    // Bit 29: the Alt key is down. TranslateMessage makes this of the key press.
    PostMessageW(focus, WM_SYSCHAR, static_cast<WPARAM>(letter), 1 | (1 << 29));
    PumpWaiting();
}

std::string WizardFace::entryShown(int index) const {
    HWND list = control(win32::IDC_LIST1);
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return "<none>";
    // One character more for the NUL that LB_GETTEXT writes; the resize cuts it off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return WideToUtf8(text);
}

}  // namespace tulvex::test
