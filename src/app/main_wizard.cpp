/*
 * Runs the wizard's form in Qt's event loop, whose exit code becomes the process's own.
 */
#include <QApplication>

#include "app/form1.h"
#include "app/termination_signals.h"
#include "app/wizard_application.h"
#include "app/wizard_windows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tulvex::SetUpWizardApplication(app);

    // Declared after app, so it is destroyed before it.
    tulvex::Form1 form;
    tulvex::ConnectConversionRun(form);
    form.show();
    tulvex::InstallTerminationHandler();
    return app.exec();
}
