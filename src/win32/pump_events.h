#pragma once

#include <chrono>

#include "interfaces/pump_point.h"
#include "platform/windows_api.h"

namespace tulvex::win32 {

// A top-level window of the wizard that takes part in keyboard navigation:
// Tab and the arrow keys move between its controls (the system's dialog
// navigation), and it handles its own access keys, which a plain window
// would otherwise pass to the system menu.
class KeyboardWindow {
public:
    virtual ~KeyboardWindow() = default;
    // Alt with `key`: true when the key belongs to the window, whether or not
    // its control is enabled now.
    virtual bool handleAccessKey(wchar_t key) = 0;
};

// Called by a window once it exists and again (with nullptr) before it goes.
void SetKeyboardWindow(HWND window, KeyboardWindow* keyboard);

// One message from the queue, as both the program's loop and the run's pump
// handle it: access keys, then dialog navigation, then the window procedure.
void ProcessMessage(MSG& message);

// The program's event loop: until WM_QUIT; returns its exit code.
int RunMessageLoop();

// The run's event pump: handles every pending message of the thread, at
// most once per interval (see PumpThrottle). A WM_QUIT that arrives inside
// is put back for the program's loop.
void PumpEvents(PumpPoint point);
void MakeNextPumpReal();
std::chrono::nanoseconds PumpInterval();
void SetPumpInterval(std::chrono::nanoseconds interval);

}  // namespace tulvex::win32
