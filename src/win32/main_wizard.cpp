// The Windows wizard: the main window, and the program ends when it closes.
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "platform/windows_api.h"
#include <shellapi.h>

#include "win32/form1.h"
#include "win32/pump_events.h"
#include "win32/window_kit.h"
#include "win32/wizard_windows.h"

namespace {

// The projects named on the command line (Explorer's verb and "Öffnen mit",
// a drop on the program's icon, scripts), from its wide form: names in any
// script, whatever the ANSI code page.
std::vector<std::string> ProjectArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(tulvex::WideToUtf8(words[i]));
    LocalFree(words);
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    try {
        tulvex::win32::Form1 form;
        tulvex::win32::ConnectConversionRun(form);
        form.setClosedHandler([] { PostQuitMessage(0); });
        form.show(showCommand);
        form.projectsGiven(ProjectArguments());
        return tulvex::win32::RunMessageLoop();
    } catch (...) {
        tulvex::win32::ReportEscapedError(nullptr);
        return 1;
    }
}
