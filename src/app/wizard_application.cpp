/*
 * Gives the application its name and German translation before main builds the form.
 */
#include "app/wizard_application.h"

#include <QApplication>

#include "platform/qt/german_translation.h"

namespace tulvex {

void SetUpWizardApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("tulvex-wizard"));
    qt::InstallGermanTranslation(app);
}

}  // namespace tulvex
