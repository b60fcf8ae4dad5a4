// The Windows wizard: the main window, and the program ends when it closes.
#include "platform/windows_api.h"
#include "win32/form1.h"
#include "win32/pump_events.h"
#include "win32/window_kit.h"
#include "win32/wizard_windows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    try {
        tulvex::win32::Form1 form;
        tulvex::win32::ConnectConversionRun(form);
        form.setClosedHandler([] { PostQuitMessage(0); });
        form.show(showCommand);
        return tulvex::win32::RunMessageLoop();
    } catch (...) {
        tulvex::win32::ReportEscapedError(nullptr);
        return 1;
    }
}
