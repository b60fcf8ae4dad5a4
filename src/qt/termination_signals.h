#pragma once

namespace tulvex {

// SIGTERM and SIGHUP (a shutdown, the session or its terminal ending, `kill`)
// end the wizard the way its user would. A conversion run that is going on
// stops as after "Abbrechen" answered "Ja": at its next test of the abort
// flag, without a final report, each file its old or its whole new content.
// Then the program ends, with status 0; when no run is going on it ends at
// once, as "Beenden" ends it. A message box or dialog that is open then is
// closed as Esc would close it, so nothing waits for a user who has gone.
//
// Call once the main window is shown, before the application's event loop
// runs: the program ends by leaving that loop. Does nothing on Windows.
void InstallTerminationHandler();

}  // namespace tulvex
