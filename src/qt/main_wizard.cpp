#include <QApplication>

#include "qt/form1.h"
#include "qt/termination_signals.h"
#include "qt/wizard_application.h"
#include "qt/wizard_windows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tulvex::SetUpWizardApplication(app);

    tulvex::Form1 form;
    tulvex::ConnectConversionRun(form);
    form.show();
    tulvex::InstallTerminationHandler();
    return app.exec();
}
