#include "cli/upgrade_tool.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    // RunUpgradeTool raises nothing; this is the last line of defence for what
    // fails around it (the console's set-up), so that no exception ever ends
    // the tool by an abort.
    try {
        const auto args = tulvex::PrepareConsole(argc, argv);
        tulvex::cli::InstallInterruptHandling();
        return tulvex::cli::RunUpgradeTool(args);
    } catch (...) {
        try {
            tulvex::Write(tulvex::Stream::Err,
                          "tulvex-upgrade: " + tulvex::cli::UnexpectedFailureText(std::current_exception()) + "\n");
        } catch (...) {
            // Nowhere left to say it; the status still does.
        }
        return tulvex::cli::kExitErrorReported;
    }
}
