#include <QApplication>

#include "app/form1.h"
#include "app/wizard_windows.h"
#include "platform/qt/german_translation.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tulvex-wizard"));
    // The title of every message box that has none of its own.
    QApplication::setApplicationDisplayName(QString::fromUtf8(tulvex::Form1::Caption));
    tulvex::qt::InstallGermanTranslation(app);

    tulvex::Form1 form;
    tulvex::ConnectConversionRun(form);
    form.show();
    return app.exec();
}
