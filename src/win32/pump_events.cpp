#include "win32/pump_events.h"

#include "interfaces/pump_throttle.h"

namespace tulvex::win32 {
namespace {

constexpr const wchar_t* kKeyboardProperty = L"TulvexKeyboardWindow";

PumpThrottle g_throttle;

KeyboardWindow* KeyboardOf(HWND root) {
    return root != nullptr ? static_cast<KeyboardWindow*>(GetPropW(root, kKeyboardProperty)) : nullptr;
}

}  // namespace

void SetKeyboardWindow(HWND window, KeyboardWindow* keyboard) {
    if (keyboard != nullptr) {
        SetPropW(window, kKeyboardProperty, keyboard);
    } else {
        RemovePropW(window, kKeyboardProperty);
    }
}

void ProcessMessage(MSG& message) {
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (KeyboardWindow* keyboard = KeyboardOf(root)) {
        // Alt+letter arrives as WM_SYSCHAR, made by TranslateMessage from the
        // key press. The system's dialog navigation would click a button of
        // that letter but cannot follow a label's key in a plain window.
        if (message.message == WM_SYSCHAR && keyboard->handleAccessKey(static_cast<wchar_t>(message.wParam))) return;
        // A character typed without Alt goes to the control with the focus
        // and nowhere else: the dialog navigation would take a plain letter
        // for an access key whenever that control wants no characters (a
        // button, the check box). Space still presses a button, which acts
        // on the key itself, not on its character.
        if (message.message == WM_CHAR) {
            DispatchMessageW(&message);
            return;
        }
        if (IsDialogMessageW(root, &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int RunMessageLoop() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return 1;
        ProcessMessage(message);
    }
}

void PumpEvents(PumpPoint point) {
    if (!g_throttle.shouldPump(point)) return;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        ProcessMessage(message);
    }
    g_throttle.pumped();
}

void MakeNextPumpReal() { g_throttle.makeNextReal(); }

std::chrono::nanoseconds PumpInterval() { return g_throttle.interval(); }

void SetPumpInterval(std::chrono::nanoseconds interval) { g_throttle.setInterval(interval); }

}  // namespace tulvex::win32
