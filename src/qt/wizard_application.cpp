/*
 * Sets the process-wide application name, then passes the application on for its German texts.
 */
#include "qt/wizard_application.h"

#include <QApplication>

#include "qt/german_translation.h"

namespace tulvex {

void SetUpWizardApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("tulvex-wizard"));
    qt::InstallGermanTranslation(app);
}

}  // namespace tulvex
