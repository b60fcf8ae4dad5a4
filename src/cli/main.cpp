#include "cli/terminal.h"
#include "cli/upgrade_tool.h"

int main(int argc, char** argv) {
    const auto args = tulvex::cli::PrepareConsole(argc, argv);
    tulvex::cli::InstallInterruptHandler();
    return tulvex::cli::RunUpgradeTool(args);
}
