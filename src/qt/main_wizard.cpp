#include <string>

#include <QApplication>
#include <QMessageBox>

#include "platform/codepage.h"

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
    // A code page the wizard does not know is said once, not silently replaced.
    if (std::string problem; tulvex::DefaultCodePage(&problem), !problem.empty()) {
        QMessageBox::warning(&form, form.windowTitle(),
                             QString::fromStdString(problem + " Der Wizard verwendet Windows-1252."));
    }
    tulvex::InstallTerminationHandler();
    return app.exec();
}
