#include "cli/upgrade_tool.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    const auto args = tulvex::PrepareConsole(argc, argv);
    tulvex::cli::InstallInterruptHandling();
    return tulvex::cli::RunUpgradeTool(args);
}
