/*
 * Turns the argument list into Options and holds the German usage text. ReadArguments walks the
 * arguments once, trying the plain switches first and then the options that take a value.
 * ParseOptions runs it strictly, so that bad input throws UsageError, and then checks which
 * options may stand together. OptionsAsGiven runs the same walk leniently and skips those checks,
 * which yields what could be read even from a faulty call. AsksForJson looks at the raw arguments
 * and depends on neither.
 */
#include "cli/options.h"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/codepage.h"

namespace tulvex::cli {

namespace {

// Sets the field of a switch that takes no value and tells whether the argument was one; the
// caller's branch for it is therefore empty. The whole argument has to match, so "--quiet=1" is
// not taken here. Giving a switch twice has the same effect as once. A new switch needs its row in
// this table and its lines in UsageText.
bool Flag(const std::string& arg, Options& options) {
    struct Switch {
        const char* name;
        bool Options::*field;
    };
    static const Switch switches[] = {
        {"--list", &Options::list},          {"--all", &Options::all},
        {"--no-backup", &Options::noBackup}, {"--overwrite-backups", &Options::overwriteBackups},
        {"--dry-run", &Options::dryRun},     {"--quiet", &Options::quiet},
        {"--restore", &Options::restore},    {"--force", &Options::force},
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

// A restore converts nothing and makes no copies: the options of a run have
// no meaning there, and --force none without it.
void CheckRestoreOptions(const Options& options) {
    // Has to come before the early return, which would otherwise let --force pass without
    // --restore.
    if (options.force && !options.restore) throw UsageError("Die Option --force gilt nur mit --restore.");
    if (!options.restore) return;
    // Options missing from this table, such as --dry-run, --json and --member, may accompany
    // --restore. The message names the first match in table order, not in the order given:
    // "--restore --scan --all" complains about --all.
    const std::pair<bool, const char*> runOnly[] = {
        {options.list, "--list"},          {options.all, "--all"},
        {options.noBackup, "--no-backup"}, {options.overwriteBackups, "--overwrite-backups"},
        {options.scan, "--scan"},          {options.check, "--check"}};
    for (const auto& [given, name] : runOnly)
        if (given) throw UsageError(std::string("Die Option ") + name + " gilt nicht mit --restore.");
}

}  // namespace

namespace {

// The value of an option given as "NAME VALUE" or "NAME=VALUE"; nothing when
// `args[i]` is another option. A value missing at the end is a usage error
// when strict, and an empty value otherwise.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                                       const char* missing, bool strict) {
    const std::string& arg = args[i];
    if (arg == name) {
        // Advancing the caller's index consumes the value, so the loop does not read it again as
        // an argument. The value is taken whatever it looks like: "--member --all" asks for an
        // entry called "--all".
        if (i + 1 < args.size()) return args[++i];
        if (strict) throw UsageError(missing);
        // An empty string and not nullopt, because the option was recognised; nullopt would send
        // the caller on to the next kind of option.
        return std::string();
    }
    // The length test comes first, so the index of the "=" is in range. For "--report=a.html" the
    // name has 8 characters and the value starts at 9, giving "a.html"; "--report=" gives an empty
    // value, and "--reports" does not match. A further "=" stays in the value.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return arg.substr(name.size() + 1);
    return std::nullopt;
}

// The options and operands in order. Strict: an unknown option or a --member
// without its entry is a usage error; otherwise they are passed over.
Options ReadArguments(const std::vector<std::string>& args, bool strict) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An operand is whatever follows "--", an empty argument, a lone "-", or a text without a
        // leading dash. After "--" even "-x.vbp" or a second "--" counts as a project.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.projects.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h") {
            options.help = true;
        } else if (Flag(arg, options)) {
        } else if (auto entry =
                       OptionValue(args, i, "--member", "Die Option --member verlangt einen Eintrag.", strict)) {
            // Repeated --member options add up, whereas the last --report or --codepage wins.
            options.members.push_back(*entry);
        } else if (auto page =
                       OptionValue(args, i, "--report", "Die Option --report verlangt einen Dateinamen.", strict)) {
            // OptionValue reports a missing value but lets an empty one through, as in
            // "--report=", so that case is refused here.
            if (page->empty() && strict) throw UsageError("Die Option --report verlangt einen Dateinamen.");
            options.report = *page;
        } else if (auto number =
                       OptionValue(args, i, "--codepage", "Die Option --codepage verlangt eine Nummer.", strict)) {
            // A result of 0 is an error when strict. Otherwise it is stored as it is, even over
            // the number of an earlier --codepage.
            options.codePage = ParseCodePage(*number);
            if (options.codePage == 0 && strict) throw UsageError(UnknownCodePageMessage(*number));
        } else if (strict) {
            throw UsageError("Unbekannte Option: " + arg);
        }
    }
    if (!options.projects.empty()) options.project = options.projects.front();
    return options;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options options = ReadArguments(args, true);
    // Help and version need no project and may stand beside options that exclude each other, so
    // they leave before those checks. An unknown option still fails beside --help, since the
    // strict reading has already run.
    if (options.help || options.version) return options;
    CheckRestoreOptions(options);
    // Counts the chosen modes: --list with --scan gives 2 and is refused, --check alone gives 1.
    // None at all is allowed and means a conversion or a restore.
    if (int{options.list} + int{options.scan} + int{options.check} + int{options.dryRun} > 1)
        throw UsageError("Nur eine der Optionen --list, --scan, --check und --dry-run ist möglich.");
    if (options.json && options.list) throw UsageError("--json gilt nicht für --list.");
    // Comes last, so a call with conflicting options and no project is told about the conflict
    // first.
    if (options.projects.empty()) throw UsageError("Keine Projektdatei angegeben.");
    return options;
}

// The result may hold options that exclude each other, and no project at all, so callers must not
// assume what ParseOptions guarantees.
Options OptionsAsGiven(const std::vector<std::string>& args) { return ReadArguments(args, false); }

// Gives an answer even where ParseOptions throws: "--json --unknown" is true here. The search
// stops at "--", since what follows is an operand.
bool AsksForJson(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--") return false;
        if (arg == "--json") return true;
    }
    return false;
}

// The adjacent literals join into one string, so each line has to bring its own "\n". The options
// and exit statuses are plain text here, not derived from the switch table or the kExit constants;
// a change there has to be repeated here by hand.
std::string UsageText() {
    return "Aufruf: tulvex-upgrade [OPTIONEN] PROJEKT...\n"
           "\n"
           "Stellt das Visual-Basic-6-Projekt PROJEKT (Pfad der .vbp-Datei) von Tulvex 1.0\n"
           "auf Tulvex 2.0 um, genau wie der Upgrade-Wizard: Sicherungskopien im Ordner\n"
           "\"_Backup\", Verweis in der Projektdatei, alte Namen im Code der gewählten Dateien.\n"
           "Mehrere Projekte und Projektgruppen (.vbg) werden nacheinander mit denselben\n"
           "Optionen umgestellt; am Ende steht eine Zusammenfassung. Ein Ordner steht für\n"
           "alle Projekte und Projektgruppen darin und in seinen Unterordnern (außer\n"
           "\"_Backup\", .git, .svn, .hg und CVS); jedes Projekt läuft einmal.\n"
           "\n"
           "Optionen:\n"
           "  --list               die Dateien des Projekts in der Reihenfolge des Wizards\n"
           "                       ausgeben, eine je Zeile, und nichts ändern\n"
           "  --all                alle Dateien umstellen\n"
           "  --member EINTRAG     jede Datei umstellen, deren Eintrag (wie --list ihn\n"
           "                       zeigt) genau EINTRAG lautet; mehrfach möglich; nur\n"
           "                       für ein einzelnes Projekt\n"
           "  --no-backup          keine Sicherungskopien anlegen\n"
           "  --overwrite-backups  vorhandene Sicherungskopien ohne Rückfrage überschreiben\n"
           "  --dry-run            nichts ändern, nichts fragen: die Änderungen am Projekt\n"
           "                       (ohne Sicherungskopien) als Unified Diff ausgeben\n"
           "  --scan               nichts ändern: je Fund eine Zeile DATEI:ZEILE: Text (alte\n"
           "                       Namen, die ersetzt würden, und Warnungen), dann eine\n"
           "                       Zusammenfassung; ohne --member alle Dateien\n"
           "  --check              nichts ändern: prüfen, ob eine Umstellung Dateien ändern\n"
           "                       würde (Rückgabewert 5), und diese nennen; ohne --member\n"
           "                       alle Dateien; ein Projekt ohne Dateien ergibt 0\n"
           "  --json               das Ergebnis als ein JSON-Dokument auf der\n"
           "                       Standardausgabe (mit --scan, --check, --dry-run,\n"
           "                       --restore oder einer Umstellung); bei mehreren\n"
           "                       Projekten ein Dokument für alle; mit --version ein\n"
           "                       kleines Dokument mit Name und Version\n"
           "  --report DATEI       einen Bericht als HTML-Seite in DATEI schreiben (mit\n"
           "                       jeder Art des Aufrufs): je Projekt sein Zustand, seine\n"
           "                       Dateien mit alten Namen und Warnungen, die\n"
           "                       Sicherungskopien, die Summen und ein Diagramm; ein\n"
           "                       Gerät (/dev/null, NUL, CON) oder eine benannte Pipe\n"
           "                       wird wie bei einer Umleitung beschrieben, nie ersetzt;\n"
           "                       abgelehnt werden ein Ordner, ein Ort in \"_Backup\" und\n"
           "                       jede Datei, die der Aufruf liest\n"
           "  --quiet              keine Fortschrittszeile\n"
           "  --restore            die Dateien aus ihren Sicherungskopien im Ordner \"_Backup\"\n"
           "                       wiederherstellen, die eine Umstellung geändert hat (mit\n"
           "                       --member nur diese Einträge, mit --dry-run als Unified\n"
           "                       Diff); seither geänderte Dateien bleiben, wie sie sind\n"
           "  --force              mit --restore auch seither geänderte Dateien\n"
           "                       wiederherstellen; jede wird vorher im Ordner \"_Backup\"\n"
           "                       unter \".~tvx-bearbeitet-N-NAME\" aufbewahrt; auf einem\n"
           "                       Terminal wird vorher gefragt (J/N)\n"
           "  --codepage N         die Codepage, in der das Projekt geschrieben wurde\n"
           "                       (874, 932, 936, 949, 950, 1250 bis 1258); sonst gilt\n"
           "                       die ANSI-Codepage des Systems (Windows) oder\n"
           "                       TULVEX_CODEPAGE, ohne diese 1252\n"
           "  --help               diese Hilfe ausgeben\n"
           "  --version            die Version ausgeben\n"
           "\n"
           "Ohne --all oder --member wird keine Datei umgestellt. Ohne --overwrite-backups\n"
           "wird bei vorhandenen Sicherungskopien auf dem Terminal gefragt (J/N); ohne\n"
           "Terminal gilt \"Nein\".\n"
           "\n"
           "Rückgabewerte:\n"
           "  0  Umstellung oder Wiederherstellung abgeschlossen\n"
           "  1  ein Fehler wurde gemeldet, die Ausgabe konnte nicht geschrieben werden\n"
           "     (auch eine geschlossene Pipe), oder --restore ließ seither geänderte\n"
           "     Dateien unverändert\n"
           "  2  Aufruf fehlerhaft oder keine Datei ausgewählt\n"
           "  3  mit Strg+C abgebrochen\n"
           "  4  vorhandene Sicherungskopien nicht überschreiben (\"Nein\"), oder \"Nein\"\n"
           "     auf die Rückfrage von --force\n"
           "  5  --check: eine Umstellung würde Dateien ändern\n"
           "Bei mehreren Projekten: 3 nach Strg+C (die übrigen laufen dann nicht mehr),\n"
           "sonst 1, wenn ein Projekt fehlschlug, sonst 4 nach einem \"Nein\", sonst 5,\n"
           "wenn --check bei einem Änderungen fand, sonst 0; 2 nur, wenn der Aufruf\n"
           "selbst fehlerhaft ist (auch bei einer Datei, die keine Projektgruppe ist).\n";
}

}  // namespace tulvex::cli
