#include <QApplication>

#include "qt/form1.h"
#include "qt/wizard_windows.h"
#include "qt/german_translation.h"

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
