#pragma once

#include "conversion/conversion_windows.h"
#include "conversion/restore_run.h"
#include "wizard/main_window.h"

namespace tulvex {

// The click of cmdRestore ("&Wiederherstellen…"), the same in every face:
// asks first (how many files, and that the copies stay), restores every
// entry of the project in `windows` with the progress window, ends with the
// report that names the files left alone, and recounts the state's
// restorable files and the counts, so that the window shows what is left.
RestoreResult RestoreButtonClicked(MainWindowState& state, ConversionWindows& windows);

// The click of cmdStart: the conversion run, and the recount (a run makes
// the copies that a restore writes back) and the counts in every ending after
// it began to change files, before its last message.
void StartButtonClicked(MainWindowState& state, ConversionWindows& windows);

// Wires a face's "Starten" and "Wiederherstellen…" to the two clicks above,
// each with a fresh view of the face's windows: `Windows` is the face's
// ConversionWindows, made from its main window `Form`, which offers state(),
// setStartHandler() and setRestoreHandler().
template <typename Windows, typename Form>
void ConnectRunButtons(Form& form) {
    form.setStartHandler([&form] {
        Windows windows(form);
        StartButtonClicked(form.state(), windows);
    });
    form.setRestoreHandler([&form] {
        Windows windows(form);
        RestoreButtonClicked(form.state(), windows);
    });
}

}  // namespace tulvex
