/*
 * Installs Qt's German base translation from the first folder that has it; the translator, a named
 * child of the application, also marks the work as done.
 */
#include "qt/german_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tulvex::qt {

namespace {
constexpr const char* TranslatorName = "tulvex_qtbase_de";
}

bool InstallGermanTranslation(QCoreApplication& app) {
    if (app.findChild<QTranslator*>(TranslatorName, Qt::FindDirectChildrenOnly)) return true;

    // This stays in force even when no translation is found.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* translator = new QTranslator(&app);
    translator->setObjectName(TranslatorName);
    // Qt's own folder first; a deployed copy beside the program (Windows) next.
    const QString folders[] = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
    };
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_de"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    // Left alive, the named child would make the next call report success.
    delete translator;
    return false;
}

}  // namespace tulvex::qt
