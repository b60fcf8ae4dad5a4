#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/codepage.h"

#include "qt/form1.h"
#include "qt/termination_signals.h"
#include "qt/wizard_application.h"
#include "qt/wizard_windows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tulvex::SetUpWizardApplication(app);
    // QApplication took its own options out of argv: the rest name projects,
    // as native paths (the file manager's "Öffnen mit", scripts).
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    tulvex::Form1 form;
    tulvex::ConnectConversionRun(form);
    form.show();
    // A code page the wizard does not know is said once, not silently replaced.
    if (std::string problem; tulvex::DefaultCodePage(&problem), !problem.empty()) {
        QMessageBox::warning(&form, form.windowTitle(),
                             QString::fromStdString(problem + " Der Wizard verwendet Windows-1252."));
    }
    tulvex::InstallTerminationHandler();
    // Once the window is shown and the loop runs, so that what reading the
    // project asks or says appears over the window.
    QTimer::singleShot(0, &form, [&form, arguments] { form.projectsGiven(arguments); });
    return app.exec();
}
