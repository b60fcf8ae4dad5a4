#include "wizard/restore_button.h"

#include "conversion/conversion_run.h"

namespace tulvex {

RestoreResult RestoreButtonClicked(MainWindowState& state, ConversionWindows& windows) {
    RestoreSettings settings;
    settings.ask = RestoreSettings::Ask::BeforeRestoring;
    settings.reportListsLeftAlone = true;
    // The files the restore may write: the ones its plan names.
    const std::vector<std::string> touched = state.restorablePaths();
    const RestoreResult result = RunRestore(windows, settings);
    // What changed on disk shows at once: the button, then the counts of
    // the files the restore may have written.
    state.recountRestorable();
    state.refreshCountsOf(touched);
    return result;
}

void StartButtonClicked(MainWindowState& state, ConversionWindows& windows) {
    // Counted as soon as the run's files are on the disk, before its last
    // message: behind an error report or the note after an abort the list
    // already shows what changed, and "Wiederherstellen…" is enabled. A run
    // that ends before it changes anything leaves the counts as they are.
    RunConversion(windows, [&state] {
        state.recountRestorable();
        state.refreshCountsAfterRun();
    });
}

}  // namespace tulvex
