/*
 * Builds the message boxes of a conversion run as plain values of text, title, buttons and icon;
 * showing them and acting on the answer is left to the caller.
 */
#include "conversion/run_texts.h"

#include <optional>
#include <string>

#include "platform/numbers.h"

namespace tulvex {

// Offers three answers, so that declining the backups stays distinct from cancelling.
MessageBoxRequest BackupPrompt() {
    return {
        "Es wird dringlichst empfohlen, die Einstellung 'Kopie der Originaldateien im Ordner \"_Backup\" "
        "erstellen' zu aktivieren!\r\n"
        "Für einen evtl. entstehenden Datenverlust aufgrund eines Konvertierfehlers wird keine Haftung "
        "übernommen.\r\n"
        "\r\n"
        "Soll die Einstellung jetzt autom. aktiviert werden?",
        std::nullopt, MsgButtons::YesNoCancel, MsgIcon::Critical};
}

MessageBoxRequest NothingTickedMessage() {
    return {"Keine Datei(en) ausgewählt!", std::nullopt, MsgButtons::Ok, MsgIcon::None};
}

MessageBoxRequest ExistingBackupsQuestion() {
    return {
        "Es existiert bereits ein Unterordner \"_BACKUP\".\r\n"
        "Sollen evtl. vorhandene Dateien überschrieben werden?",
        std::string("ACHTUNG!"), MsgButtons::YesNo, MsgIcon::Question};
}

// The count opens the text, so 3 gives "3 Datei(en) wurde(n) aktualisiert." The title sets this
// box apart from the early end's, which IsEarlyEndMessage relies on.
MessageBoxRequest FinalReport(std::int32_t changed) {
    return {Str(changed) +
                " Datei(en) wurde(n) aktualisiert.\r\n"
                "Die jeweiligen Sicherungsdateien befinden sich im Ordner \"_BACKUP\"",
            std::string("Konvertierung erfolgreich"), MsgButtons::Ok, MsgIcon::Information};
}

}  // namespace tulvex
