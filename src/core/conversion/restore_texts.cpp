/*
 * Turns the data of a restore into message boxes and single lines of German text; nothing here
 * shows a window or changes a file, so the caller displays what is returned and reads the answer
 * to a question. The final report is built from the finished RestoreResult, with helpers for the
 * project line and for name lists of limited length. Line breaks are CR LF, written in front of
 * each further line instead of behind it, so no text ends in an empty line.
 */
#include "conversion/restore_texts.h"

#include <algorithm>

#include "conversion/restore_run.h"
#include "platform/numbers.h"

namespace tulvex {

namespace {

// The most names the final report lists before it only counts the rest.
constexpr std::size_t kMaxListedNames = 20;

// What a restore tells of the project file on a line of its own.
std::string ProjectLine(const RestoreResult& result) {
    // Untouched leaves the switch and gives an empty string. RestoreReport therefore tests for it
    // before calling, since it would otherwise append a bare line break.
    switch (result.project) {
    case RestoreResult::Project::Restored: return "Projektdatei wiederhergestellt: " + result.projectShown;
    case RestoreResult::Project::BothReferences:
        return "Projektdatei angepasst (Verweise auf Tulvex 1.0 und 2.0): " + result.projectShown;
    case RestoreResult::Project::Untouched: break;
    }
    return {};
}

void AppendNames(std::string& text, const std::vector<std::string>& names) {
    // With 23 names the first 20 are listed and the last line reads "… und 3 weitere"; with
    // exactly 20 no such line follows. The subtraction runs only when names are left over, so the
    // unsigned result cannot wrap.
    const std::size_t listed = std::min(names.size(), kMaxListedNames);
    for (std::size_t i = 0; i < listed; ++i) text += "\r\n" + names[i];
    if (names.size() > listed)
        text += "\r\n… und " + Str(static_cast<std::int32_t>(names.size() - listed)) + " weitere";
}

// Each phrase continues the sentence that RefusedRecordMessage begins with the line number, and a
// colon and the path follow it. A new phrase therefore has to start with its verb and carry no
// full stop.
std::string RefusalOf(const RefusedLine& line) {
    switch (line.reason) {
    case RefusedLine::Reason::NotInProject: return "nennt eine Datei, die nicht zum Projekt gehört";
    case RefusedLine::Reason::NotTheProjectFile: return "nennt als Projektdatei eine andere Datei";
    case RefusedLine::Reason::ProjectFileAsMember: return "nennt die Projektdatei als eine ihrer Dateien";
    case RefusedLine::Reason::CopyOutsideBackup:
        return "nennt eine Sicherungskopie, die nicht im Ordner \"_Backup\" ihrer Datei liegt";
    case RefusedLine::Reason::CopyIsNoCopy:
        return "nennt als Sicherungskopie die Projektdatei, eine ihrer Dateien oder ein Protokoll";
    case RefusedLine::Reason::CopyOfAnotherFile:
        return "nennt als Sicherungskopie die Sicherungskopie einer anderen Datei";
    }
    return {};
}

}  // namespace

// RunRestore passes only the number of members as `count` and names the project file apart: three
// members and the project file ask for "3 Datei(en)" plus a line of its own. `count` can be 0 when
// the project file alone is written. With an empty `project`, `both` has no effect.
MessageBoxRequest RestoreQuestion(int count, const std::string& project, bool both) {
    std::string text =
        "Sollen " + Str(count) + " Datei(en) aus den Sicherungskopien im Ordner \"_BACKUP\" wiederhergestellt werden?";
    if (!project.empty())
        text += both ? "\r\nDie Projektdatei " + project + " erhält Verweise auf Tulvex 1.0 und 2.0."
                     : "\r\nDie Projektdatei " + project + " wird ebenfalls wiederhergestellt.";
    text += "\r\nDie Sicherungskopien bleiben erhalten.";
    return {text, std::string("Wiederherstellen"), MsgButtons::YesNo, MsgIcon::Question};
}

MessageBoxRequest ForceQuestion(int edited) {
    return {Str(edited) +
                " Datei(en) wurde(n) seit der Umstellung geändert.\r\n"
                "Sollen sie im Ordner \"_Backup\" aufbewahrt und dann ebenfalls wiederhergestellt werden?",
            std::string("ACHTUNG!"), MsgButtons::YesNo, MsgIcon::Question};
}

MessageBoxRequest NoRecordMessage(const std::string& recordShown) {
    return {"Es wurde nichts wiederhergestellt: Das Protokoll der Umstellung (" + recordShown +
                ") fehlt.\r\n"
                "Ohne Protokoll ist nicht sicher, welche Dateien umgestellt wurden. Die Sicherungskopien im "
                "Ordner \"_Backup\" bleiben unverändert und können von Hand zurückkopiert werden.",
            std::string("Wiederherstellen"), MsgButtons::Ok, MsgIcon::Critical};
}

MessageBoxRequest RefusedRecordMessage(const RefusedLine& line, const std::string& recordShown) {
    return {"Es wurde nichts wiederhergestellt: Zeile " + Str(static_cast<std::int64_t>(line.lineNumber)) +
                " des Protokolls (" + recordShown + ") " + RefusalOf(line) + ": " + line.path +
                "\r\n"
                "Eine Wiederherstellung liest und schreibt nur die Projektdatei, die Dateien, die sie nennt, und "
                "deren Sicherungskopien im Ordner \"_Backup\" der jeweiligen Datei.",
            std::string("Wiederherstellen"), MsgButtons::Ok, MsgIcon::Critical};
}

// `listLeftAlone` drops only the lists that a caller prints itself. The count, the project line,
// the kept files and the warning about a project file left behind appear either way.
MessageBoxRequest RestoreReport(const RestoreResult& result, bool listLeftAlone) {
    std::string text = Str(result.restoredCount) + " Datei(en) wurde(n) wiederhergestellt.";
    if (result.project != RestoreResult::Project::Untouched) text += "\r\n" + ProjectLine(result);
    for (const auto& kept : result.kept) text += "\r\nVorher aufbewahrt: " + kept.shown + " unter " + kept.where;
    if (listLeftAlone) {
        std::vector<std::string> edited;
        std::vector<std::string> blocked;
        // A file deleted since the run has no block, so it is listed with the changed ones; only a
        // missing or unusable copy leads to the second list.
        for (const auto& file : result.leftAlone)
            (file.blocked == RestoreFile::Blocked::No ? edited : blocked).push_back(file.shown);
        if (!edited.empty()) {
            text += "\r\n\r\nSeit der Umstellung geändert und daher nicht wiederhergestellt:";
            AppendNames(text, edited);
        }
        if (!blocked.empty()) {
            text += "\r\n\r\nOhne brauchbare Sicherungskopie und daher nicht wiederhergestellt:";
            AppendNames(text, blocked);
        }
    }
    // When the project file was left alone but members went back, the two name different
    // libraries. That has to be told even where the lists are off, so this test stands outside
    // `listLeftAlone`.
    const bool projectLeft =
        std::any_of(result.leftAlone.begin(), result.leftAlone.end(), [](const RestoreFile& f) { return f.project; });
    if (projectLeft && !result.restored.empty()) {
        text += "\r\n\r\nDie Projektdatei verweist weiter auf Tulvex 2.0, diese Dateien aber wieder auf Tulvex 1.0:";
        AppendNames(text, result.restored);
    }
    // The console names these on its error stream, as the files left alone.
    if (listLeftAlone && !result.stillNew.empty()) {
        text += result.projectKeepsBoth
                    ? "\r\n\r\nDiese Dateien verwenden weiter Tulvex 2.0, daher behält die Projektdatei die Verweise "
                      "auf Tulvex 1.0 und 2.0:"
                    : "\r\n\r\nDie Projektdatei verweist nur auf Tulvex 1.0, diese Dateien aber auf Tulvex 2.0:";
        AppendNames(text, result.stillNew);
    }
    return {text, std::string("Wiederherstellung abgeschlossen"), MsgButtons::Ok, MsgIcon::Information};
}

std::string LeftAloneLine(const RestoreFile& file) {
    // The block is tested first because it holds even with force, whereas a file that is only
    // changed or deleted could still be written back by forcing.
    switch (file.blocked) {
    case RestoreFile::Blocked::CopyUnusable:
        return "Nicht wiederhergestellt, die Sicherungskopie fehlt, ist keine gewöhnliche Datei oder wurde "
               "verändert: " +
               file.shown;
    case RestoreFile::Blocked::NoCopy: return "Nicht wiederhergestellt, ohne Sicherungskopie umgestellt: " + file.shown;
    case RestoreFile::Blocked::No: break;
    }
    return (file.missing ? "Nicht wiederhergestellt, seit der Umstellung gelöscht: "
                         : "Nicht wiederhergestellt, seit der Umstellung geändert: ") +
           file.shown;
}

std::string StillNewLine(const std::string& member, bool projectKeepsBoth) {
    return (projectKeepsBoth ? "Verwendet weiter Tulvex 2.0, die Projektdatei behält beide Verweise: "
                             : "Verwendet Tulvex 2.0, die Projektdatei verweist nur auf Tulvex 1.0: ") +
           member;
}

}  // namespace tulvex
