#include "cli/options.h"

namespace tulvex::cli {

namespace {

bool Flag(const std::string& arg, Options& options) {
    struct Switch {
        const char* name;
        bool Options::*field;
    };
    static const Switch switches[] = {
        {"--list", &Options::list},          {"--all", &Options::all},
        {"--no-backup", &Options::noBackup}, {"--overwrite-backups", &Options::overwriteBackups},
        {"--dry-run", &Options::dryRun},     {"--quiet", &Options::quiet},
        {"--scan", &Options::scan},          {"--check", &Options::check},
        {"--json", &Options::json},          {"--help", &Options::help},
        {"--version", &Options::version},
    };
    for (const auto& s : switches) {
        if (arg == s.name) {
            options.*s.field = true;
            return true;
        }
    }
    return false;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h") {
            options.help = true;
        } else if (Flag(arg, options)) {
        } else if (arg == "--member") {
            if (i + 1 == args.size()) throw UsageError("Die Option --member verlangt einen Eintrag.");
            options.members.push_back(args[++i]);
        } else if (arg.starts_with("--member=")) {
            options.members.push_back(arg.substr(9));
        } else {
            throw UsageError("Unbekannte Option: " + arg);
        }
    }
    if (options.help || options.version) return options;
    if (int{options.list} + int{options.scan} + int{options.check} + int{options.dryRun} > 1)
        throw UsageError("Nur eine der Optionen --list, --scan, --check und --dry-run ist möglich.");
    if (options.json && options.list) throw UsageError("--json gilt nicht für --list.");
    if (operands.empty()) throw UsageError("Keine Projektdatei angegeben.");
    if (operands.size() > 1) throw UsageError("Mehr als eine Projektdatei angegeben: " + operands[1]);
    options.project = operands[0];
    return options;
}

bool AsksForJson(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--") return false;
        if (arg == "--json") return true;
    }
    return false;
}

std::string UsageText() {
    return "Aufruf: tulvex-upgrade [OPTIONEN] PROJEKT\n"
           "\n"
           "Stellt das Visual-Basic-6-Projekt PROJEKT (Pfad der .vbp-Datei) von Tulvex 1.0\n"
           "auf Tulvex 2.0 um, genau wie der Upgrade-Wizard: Sicherungskopien im Ordner\n"
           "\"_Backup\", Verweis in der Projektdatei, alte Namen im Code der gewählten Dateien.\n"
           "\n"
           "Optionen:\n"
           "  --list               die Dateien des Projekts in der Reihenfolge des Wizards\n"
           "                       ausgeben, eine je Zeile, und nichts ändern\n"
           "  --all                alle Dateien umstellen\n"
           "  --member EINTRAG     jede Datei umstellen, deren Eintrag (wie --list ihn\n"
           "                       zeigt) genau EINTRAG lautet; mehrfach möglich\n"
           "  --no-backup          keine Sicherungskopien anlegen\n"
           "  --overwrite-backups  vorhandene Sicherungskopien ohne Rückfrage überschreiben\n"
           "  --dry-run            nichts ändern, nichts fragen: die Änderungen am Projekt\n"
           "                       (ohne Sicherungskopien) als Unified Diff ausgeben\n"
           "  --scan               nichts ändern: je Fund eine Zeile DATEI:ZEILE: Text (alte\n"
           "                       Namen, die ersetzt würden, und Warnungen), dann eine\n"
           "                       Zusammenfassung; ohne --member alle Dateien\n"
           "  --check              nichts ändern: prüfen, ob eine Umstellung Dateien ändern\n"
           "                       würde (Rückgabewert 5), und diese nennen; ohne --member\n"
           "                       alle Dateien\n"
           "  --json               das Ergebnis als ein JSON-Dokument auf der\n"
           "                       Standardausgabe (mit --scan, --check, --dry-run oder\n"
           "                       einer Umstellung)\n"
           "  --quiet              keine Fortschrittszeile\n"
           "  --help               diese Hilfe ausgeben\n"
           "  --version            die Version ausgeben\n"
           "\n"
           "Ohne --all oder --member wird keine Datei umgestellt. Ohne --overwrite-backups\n"
           "wird bei vorhandenen Sicherungskopien auf dem Terminal gefragt (J/N); ohne\n"
           "Terminal gilt \"Nein\".\n"
           "\n"
           "Rückgabewerte:\n"
           "  0  Umstellung abgeschlossen\n"
           "  1  ein Fehler wurde gemeldet\n"
           "  2  Aufruf fehlerhaft oder keine Datei ausgewählt\n"
           "  3  mit Strg+C abgebrochen\n"
           "  4  vorhandene Sicherungskopien nicht überschreiben (\"Nein\")\n"
           "  5  --check: eine Umstellung würde Dateien ändern\n";
}

}  // namespace tulvex::cli
