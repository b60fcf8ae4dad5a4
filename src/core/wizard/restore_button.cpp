#include "wizard/restore_button.h"

#include "conversion/conversion_run.h"

namespace tulvex {

RestoreResult RestoreButtonClicked(MainWindowState& state, ConversionWindows& windows) {
    RestoreSettings settings;
    settings.ask = RestoreSettings::Ask::BeforeRestoring;
    settings.reportListsLeftAlone = true;
    const RestoreResult result = RunRestore(windows, settings);
    // What changed on disk shows at once: the button and the counts.
    state.recountRestorable();
    state.refreshCounts();
    return result;
}

void StartButtonClicked(MainWindowState& state, ConversionWindows& windows) {
    RunConversion(windows);
    state.recountRestorable();
    state.refreshCounts();
}

}  // namespace tulvex
