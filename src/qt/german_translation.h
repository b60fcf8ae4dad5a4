#pragma once

class QCoreApplication;

namespace tulvex::qt {

// Loads Qt's own German texts (qtbase_de: "Ja", "Nein", "Abbrechen", the file
// dialog) and makes German the default locale, so the toolkit's parts of the
// interface match ours. Installing twice does nothing more. Returns whether
// the translation was found.
bool InstallGermanTranslation(QCoreApplication& app);

}  // namespace tulvex::qt
