/*
 * Collects what a run found and did for each project and renders it as one HTML page with its
 * style and chart inline. HtmlReport gathers the data: beginProject opens an entry, the scan and
 * setter calls fill it, endProject closes it, and finish renders the page through Page and writes
 * it. Devices, pipes and the process's own descriptors are opened early by open() and written
 * through; any other target goes to WriteReportPage, which replaces a file whole.
 * ReportPathProblem and ReportInputCheck judge the target path apart from the collecting, the one
 * by returning a message, the other by comparing file identities.
 */
#include "cli/html_report.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>

#include "cli/html_markup.h"
#include "cli/scan_report.h"
#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "conversion/scan_texts.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/output_node.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "project/project_folder.h"
#include "tulvex_version.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

namespace {

// At most `limit` characters of valid text, with "…" when cut.
std::string Shortened(const std::string& text, std::size_t limit) {
    // Walks whole characters, so the cut never splits a UTF-8 sequence. A byte that starts no
    // valid character counts as one, which also keeps the loop moving. With a limit of 36, a text
    // of 36 ASCII characters comes back unchanged because i has reached the end, while one of 40
    // becomes its first 36 plus the ellipsis.
    std::size_t i = 0;
    std::size_t count = 0;
    while (i < text.size() && count < limit) {
        const std::size_t length = Utf8CharacterAt(text, i);
        i += length == 0 ? 1 : length;
        ++count;
    }
    return i >= text.size() ? text : text.substr(0, i) + "\xe2\x80\xa6";
}

Markup Num(std::size_t n) { return Number(static_cast<std::int64_t>(n)); }

const char* ModeTitle(ReportMode mode) {
    switch (mode) {
    case ReportMode::List: return "Liste der Dateien (--list)";
    case ReportMode::Scan: return "Durchsicht (--scan)";
    case ReportMode::Check: return "Prüfung (--check)";
    case ReportMode::DryRun: return "Probelauf (--dry-run)";
    case ReportMode::Run: return "Umstellung";
    case ReportMode::Restore: return "Wiederherstellung (--restore)";
    case ReportMode::RestoreDryRun: return "Probelauf der Wiederherstellung (--dry-run --restore)";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new mode has no title.
    return "";
}

const char* ExitStatusText(int status) {
    switch (status) {
    case kExitCompleted: return "abgeschlossen";
    case kExitErrorReported: return "ein Fehler wurde gemeldet";
    case kExitUsage: return "Aufruf fehlerhaft oder keine Datei ausgewählt";
    case kExitInterrupted: return "mit Strg+C abgebrochen";
    case kExitBackupsKept: return "nicht überschrieben oder nicht wiederhergestellt (\"Nein\")";
    case kExitChangesPending: return "eine Umstellung würde Dateien ändern";
    default: break;
    }
    // A status without a case gives an empty text; head() still shows its number.
    return "";
}

// What the count of a project or of all of them means in this mode; empty
// where the mode counts nothing.
const char* CountTitle(ReportMode mode) {
    switch (mode) {
    case ReportMode::Run: return "Dateien aktualisiert";
    case ReportMode::Check:
    case ReportMode::DryRun: return "Dateien würden aktualisiert";
    case ReportMode::Restore: return "Dateien wiederhergestellt";
    case ReportMode::RestoreDryRun: return "Dateien würden wiederhergestellt";
    default: break;
    }
    // Must be an empty text and not null: the callers read the first character to learn whether
    // the mode counts anything.
    return "";
}

// The outcomes by which totals() counts the projects and from which ClassName picks the badge's
// style.
enum class StateClass { Changed, Unchanged, Failed };

struct State {
    StateClass kind;
    std::string text;
};

// The status decides first, and the counts matter only for a completed run or one with changes
// pending. In Run mode a completed project with a count of 3 is Changed, but the same count with
// an interrupted status is Failed.
State StateOf(const ReportProject& p, ReportMode mode) {
    switch (p.status) {
    case kExitCompleted:
    case kExitChangesPending: break;
    case kExitInterrupted: return {StateClass::Failed, "mit Strg+C abgebrochen"};
    case kExitBackupsKept:
        return {StateClass::Failed,
                mode == ReportMode::Restore
                    ? "nicht wiederhergestellt (\"Nein\")"
                    : "nicht umgestellt: vorhandene Sicherungskopien nicht überschrieben (\"Nein\")"};
    default:
        // Without a message the bare word stands alone, so the badge never ends in a colon with
        // nothing after it.
        if (p.message.empty()) return {StateClass::Failed, "Fehler"};
        // Some messages name themselves an error already ("Fehler: 53 ...").
        return {StateClass::Failed, p.message.starts_with("Fehler") ? p.message : "Fehler: " + p.message};
    }
    bool changes = false;
    // The wording for the modes that change nothing on disk; the cases below that need another one
    // replace it.
    const char* changed = "würde geändert";
    switch (mode) {
    case ReportMode::Run:
        changes = p.count > 0;
        changed = "umgestellt";
        break;
    case ReportMode::Check:
    // Either sign is enough: a project whose count is 0 but that lists changed files is still
    // shown as one that would change.
    case ReportMode::DryRun: changes = p.count > 0 || !p.changedFiles.empty(); break;
    case ReportMode::List:
    // These modes produce no count of changed files, so old names or an old reference stand for
    // the need to convert.
    case ReportMode::Scan: changes = p.oldNames() > 0 || p.oldReference; break;
    case ReportMode::Restore:
        changes = p.count > 0;
        changed = "wiederhergestellt";
        break;
    case ReportMode::RestoreDryRun:
        changes = p.count > 0;
        changed = "würde wiederhergestellt";
        break;
    }
    if (changes) return {StateClass::Changed, changed};
    return {StateClass::Unchanged, "unverändert"};
}

// The returned names must match the selectors in kStyle and are written into the class attribute
// unescaped. They are literals, which is why they convert to Markup.
Markup ClassName(StateClass kind) {
    switch (kind) {
    case StateClass::Changed: return "geaendert";
    case StateClass::Unchanged: return "gleich";
    case StateClass::Failed: return "fehler";
    }
    return {};
}

// An array and not a pointer, because Markup's implicit constructor takes a literal by reference
// and deduces its length; a const char* would not convert. The text goes into the style element
// unescaped, so it must not contain "<" or "&" if the page is to stay readable for an XML parser.
constexpr char kStyle[] = R"(
@page { size: A4; margin: 16mm 14mm; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 10.5pt; color: #1d1d1d;
       margin: 24px auto; max-width: 60em; padding: 0 16px; line-height: 1.4; }
h1 { font-size: 17pt; margin: 0 0 8px; color: #1b3f6b; }
h2 { font-size: 13pt; margin: 22px 0 6px; color: #1b3f6b; border-bottom: 1px solid #c5d3e3; padding-bottom: 2px; }
h3 { font-size: 11pt; margin: 12px 0 4px; }
h4 { font-size: 10.5pt; margin: 8px 0 2px; font-weight: normal; font-family: "DejaVu Sans Mono", monospace; }
table { border-collapse: collapse; margin: 4px 0; }
th, td { text-align: left; padding: 3px 8px; vertical-align: top; border-bottom: 1px solid #e2e2e2; }
th { background: #eef3f8; font-weight: bold; }
td.zahl, th.zahl { text-align: right; font-variant-numeric: tabular-nums; }
table.kopf th { background: none; white-space: nowrap; padding-right: 24px; }
table.dateien { width: 100%; }
code, .pfad { font-family: "DejaVu Sans Mono", monospace; font-size: 9.5pt; word-break: break-all; }
.zustand { display: inline-block; padding: 1px 8px; border-radius: 8px; font-size: 9.5pt; font-weight: normal; }
.geaendert { background: #d8ecd9; color: #1e5a22; }
.gleich { background: #e8e8e8; color: #3a3a3a; }
.fehler { background: #f8d9d6; color: #8a1c12; }
ul.funde { list-style: none; margin: 0 0 6px; padding-left: 12px; }
ul.funde li { margin: 1px 0; }
ul.funde a { color: #1b3f6b; text-decoration: none; font-family: "DejaVu Sans Mono", monospace; font-size: 9.5pt; }
ul.funde li.warnung { color: #7a4a00; }
ul.pfade { margin: 0; padding-left: 18px; }
svg text { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 11px; fill: #1d1d1d; }
section.projekt { page-break-before: auto; }
footer { margin-top: 28px; font-size: 9pt; color: #666; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 9.5pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  h2, h3, h4 { page-break-after: avoid; break-after: avoid; }
  tr, li, svg { page-break-inside: avoid; break-inside: avoid; }
  thead { display: table-header-group; }
  a { color: inherit; }
}
)";

// Renders one page by appending to m_out section by section. It keeps only a reference to the
// data, which must therefore outlive it, and it serves for a single make(), since that moves the
// text out.
class Page {
public:
    explicit Page(const ReportData& data) : m_data(data) {}

    std::string make() {
        // The page is kept well-formed as XML too, hence the namespace and the self-closed meta
        // element. Each section method closes the tags it opens, so their order here can change
        // without breaking the nesting.
        m_out += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\" xml:lang=\"de\">\n<head>\n";
        m_out += "<meta charset=\"utf-8\"/>\n";
        m_out += "<title>Tulvex 2.0 \xe2\x80\x93 Bericht: " + Html(ModeTitle(m_data.mode)) + "</title>\n";
        m_out += "<style>" + Markup(kStyle) + "</style>\n</head>\n<body>\n";
        head();
        totals();
        skipped();
        chart();
        // Projects are numbered from 1 in the order they were collected, not in the chart's order.
        // The number is shown in the heading and forms the section's id.
        for (std::size_t i = 0; i < m_data.projects.size(); ++i) project(m_data.projects[i], i + 1);
        m_out += "<footer>Erstellt von tulvex-upgrade " + Html(m_data.version) + ".</footer>\n";
        m_out += "</body>\n</html>\n";
        // The cast to an rvalue picks the text() overload that moves the string out instead of
        // copying the whole page.
        return std::move(m_out).text();
    }

private:
    void head() {
        m_out += "<header>\n<h1>Tulvex 2.0 \xe2\x80\x93 Bericht: " + Html(ModeTitle(m_data.mode)) + "</h1>\n";
        m_out += "<table class=\"kopf\">\n";
        row("Datum", Html(m_data.date));
        row("Version", "tulvex-upgrade " + Html(m_data.version));
        row("Befehl", "<code>" + Html(m_data.command) + "</code>");
        row("Rückgabewert", Number(m_data.exitStatus) + " (" + Html(ExitStatusText(m_data.exitStatus)) + ")");
        m_out += "</table>\n</header>\n";
    }

    // The title is plain text and is escaped here, while the cell is markup already, so callers
    // have to pass their text through Html() first.
    void row(const std::string& title, const Markup& cell) {
        m_out += "<tr><th>" + Html(title) + "</th><td>" + cell + "</td></tr>\n";
    }

    void numberRow(const std::string& title, std::size_t n) {
        m_out += "<tr><th>" + Html(title) + "</th><td class=\"zahl\">" + Num(n) + "</td></tr>\n";
    }

    // StateOf puts each project in exactly one class, so the changed, unchanged and failed rows
    // add up to the number of projects. It is the same judgement that project() shows in the
    // badge, which keeps the totals in step with the sections.
    void totals() {
        std::size_t names = 0, warnings = 0, changed = 0, failed = 0, unchanged = 0, copies = 0;
        std::int64_t count = 0;
        for (const auto& p : m_data.projects) {
            names += p.oldNames();
            warnings += p.warnings();
            count += p.count;
            copies += p.backupCopies.size();
            switch (StateOf(p, m_data.mode).kind) {
            case StateClass::Changed: ++changed; break;
            case StateClass::Unchanged: ++unchanged; break;
            case StateClass::Failed: ++failed; break;
            }
        }
        m_out += "<section id=\"gesamt\">\n<h2>Gesamt</h2>\n<table class=\"kopf\">\n";
        numberRow("Projekte", m_data.projects.size());
        numberRow(ChangedTitle(), changed);
        numberRow("unverändert", unchanged);
        numberRow("mit Fehler", failed);
        numberRow("Alte Namen", names);
        numberRow("Warnungen", warnings);
        if (*CountTitle(m_data.mode)) numberRow(CountTitle(m_data.mode), static_cast<std::size_t>(count));
        // endProject records backup copies in Run mode only, so in other modes this row could show
        // nothing but 0.
        if (m_data.mode == ReportMode::Run) numberRow("Sicherungskopien", copies);
        m_out += "</table>\n</section>\n";
    }

    // What the folder walks passed over, each with why.
    void skipped() {
        if (m_data.skipped.empty()) return;
        m_out += "<section id=\"uebergangen\">\n<h2>Übergangen (" + Num(m_data.skipped.size()) +
                 ")</h2>\n<ul class=\"pfade\">\n";
        for (const auto& each : m_data.skipped)
            m_out += "<li><span class=\"pfad\">" + Html(each.shown) + "</span>: " + Html(each.why) + "</li>\n";
        m_out += "</ul>\n</section>\n";
    }

    // Labels the row that counts projects, not files. The wording goes with the badge texts in
    // StateOf, so a new mode needs both looked at.
    const char* ChangedTitle() const {
        switch (m_data.mode) {
        case ReportMode::Run: return "umgestellt";
        case ReportMode::Restore: return "wiederhergestellt";
        case ReportMode::RestoreDryRun: return "würden wiederhergestellt";
        default: break;
        }
        return "würden geändert";
    }

    // Old names per project as horizontal bars, the largest first.
    void chart() {
        // Sorts pointers, so the projects themselves keep their order for the numbered sections.
        // The stable sort leaves projects with equally many old names in the order they were
        // collected.
        std::vector<const ReportProject*> order;
        for (const auto& p : m_data.projects) order.push_back(&p);
        std::stable_sort(order.begin(), order.end(),
                         [](const ReportProject* a, const ReportProject* b) { return a->oldNames() > b->oldNames(); });
        std::size_t most = 0;
        for (const auto* p : order) most = std::max(most, p->oldNames());

        // The height follows the number of rows: three projects give 2 * 6 + 3 * 22 = 78. With no
        // project one row is still reserved, 34 in all, to hold the text that says so.
        constexpr int kWidth = 680, kLabel = 250, kBarMax = 360, kRow = 22, kTop = 6;
        const int height = kTop * 2 + kRow * static_cast<int>(std::max<std::size_t>(order.size(), 1));
        m_out += "<section id=\"diagramm\">\n<h2>Alte Namen je Projekt</h2>\n";
        m_out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" +
                 Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(height) +
                 "\" role=\"img\" aria-label=\"Alte Namen je Projekt\">\n";
        if (order.empty()) m_out += "<text x=\"0\" y=\"" + Number(kTop + 15) + "\">Kein Projekt.</text>\n";
        int y = kTop;
        for (const auto* p : order) {
            const std::size_t n = p->oldNames();
            // Bars are scaled to the largest project and rounded to the nearest unit. With 7 as
            // the largest, 2 old names give 102.86 + 0.5, cut to 103. The test for 0 avoids
            // dividing 0 by 0 when no project has old names. The longest bar ends at 250 + 360 =
            // 610, which leaves room up to 680 for the number behind it.
            const int bar = most == 0 ? 0 : static_cast<int>((static_cast<double>(n) / most) * kBarMax + 0.5);
            m_out += "<g class=\"balken\" data-alte-namen=\"" + Num(n) + "\"><title>" + Html(p->shown) + ": " + Num(n) +
                     "</title>";
            // The label ends 8 units left of the bars and is cut to 36 characters to fit there;
            // the full name is in the group's title element above.
            m_out += "<text x=\"" + Number(kLabel - 8) + "\" y=\"" + Number(y + 15) + "\" text-anchor=\"end\">" +
                     Html(Shortened(p->shown, 36)) + "</text>";
            m_out += "<rect x=\"" + Number(kLabel) + "\" y=\"" + Number(y + 3) + "\" width=\"" + Number(bar) +
                     "\" height=\"" + Number(kRow - 6) + "\" fill=\"#2f6db5\"/>";
            m_out +=
                "<text x=\"" + Number(kLabel + bar + 6) + "\" y=\"" + Number(y + 15) + "\">" + Num(n) + "</text></g>\n";
            y += kRow;
        }
        m_out += "</svg>\n</section>\n";
    }

    // The id is the prefix for all anchors within the section, so equal file names in two projects
    // do not clash: the second project's first member is "p2-d1" and its third finding "p2-f3".
    void project(const ReportProject& p, std::size_t number) {
        const Markup id = "p" + Num(number);
        const State state = StateOf(p, m_data.mode);
        m_out += "<section class=\"projekt\" id=\"" + id + "\">\n";
        m_out += "<h2>" + Num(number) + ". <span class=\"pfad\">" + Html(p.shown) + "</span> <span class=\"zustand " +
                 ClassName(state.kind) + "\">" + Html(state.text) + "</span></h2>\n";
        // A failed project shows its badge but no count here, although its count still goes into
        // the sum in totals().
        if (*CountTitle(m_data.mode) && state.kind != StateClass::Failed)
            m_out += "<p>" + Number(p.count) + " " + Html(CountTitle(m_data.mode)) + ".</p>\n";
        members(p, id);
        findings(p, id);
        list(p.changedFiles, m_data.mode == ReportMode::Run ? "Geänderte Dateien" : "Dateien, die sich ändern würden");
        list(p.backupCopies, "Sicherungskopien");
        list(p.leftAlone, "Seit der Umstellung geändert, nicht wiederhergestellt");
        // The test has to stand here: list() skips only an empty list, and a list holding one
        // empty path would print a heading with a blank item.
        if (!p.record.empty()) list({p.record}, "Protokoll des Laufs");
        m_out += "</section>\n";
    }

    void members(const ReportProject& p, const Markup& id) {
        // Set by addScan and addListing. Without it no table appears, so a project that was not
        // looked into differs from one that was and has no members.
        if (!p.looked) return;
        m_out +=
            "<table class=\"dateien\">\n<thead><tr><th>Datei</th><th>Eintrag</th><th class=\"zahl\">Alte "
            "Namen</th><th class=\"zahl\">Warnungen</th><th>Zustand</th></tr></thead>\n<tbody>\n";
        // The project file takes the anchor "-d0" and the members count from "-d1". findings()
        // builds the same anchors, so the two numberings must be changed together. Old names are
        // not counted for the project file, hence the dash instead of a 0.
        if (!p.projectShown.empty())
            m_out += "<tr><td class=\"pfad\">" + FileCell(p.projectShown, id + "-d0", !p.projectFindings.empty()) +
                     "</td><td>(Projektdatei)</td><td class=\"zahl\">\xe2\x80\x93</td><td class=\"zahl\">" +
                     Num(p.projectFindings.size()) + "</td><td></td></tr>\n";
        for (std::size_t j = 0; j < p.members.size(); ++j) {
            const ReportMember& m = p.members[j];
            m_out += "<tr><td class=\"pfad\">" + FileCell(m.shown, id + "-d" + Num(j + 1), !m.findings.empty()) +
                     "</td>" + TextCell(m.entry) + "<td class=\"zahl\">" + Num(m.oldNames) +
                     "</td><td class=\"zahl\">" + Num(m.warnings) + "</td>" + TextCell(m.problem) + "</tr>\n";
        }
        m_out += "</tbody>\n</table>\n";
    }

    // A cell of text: whatever it holds today (the state is one of a few
    // fixed texts), it is escaped, so that no later text can become markup.
    static Markup TextCell(const std::string& text) { return "<td>" + Html(text) + "</td>"; }

    // Links only when there are findings, because fileFindings writes the heading that carries the
    // anchor only then; otherwise the link would lead nowhere.
    static Markup FileCell(const std::string& shown, const Markup& anchor, bool linked) {
        if (!linked) return Html(shown);
        return "<a href=\"#" + anchor + "\">" + Html(shown) + "</a>";
    }

    void findings(const ReportProject& p, const Markup& id) {
        // Looks ahead through the project file and all members so that the heading is not written
        // with nothing below it.
        bool any = !p.projectFindings.empty();
        for (const auto& m : p.members) any = any || !m.findings.empty();
        if (!any) return;
        m_out += "<h3>Funde</h3>\n";
        // Shared by reference across all files of the project, so the finding ids run on from one
        // file to the next and stay unique within the page.
        std::size_t counter = 0;
        fileFindings(p.projectShown, p.projectFindings, id, id + "-d0", counter);
        for (std::size_t j = 0; j < p.members.size(); ++j)
            fileFindings(p.members[j].shown, p.members[j].findings, id, id + "-d" + Num(j + 1), counter);
    }

    void fileFindings(const std::string& shown, const std::vector<ReportFinding>& found, const Markup& id,
                      const Markup& anchor, std::size_t& counter) {
        if (found.empty()) return;
        m_out += "<h4 id=\"" + anchor + "\">" + Html(shown) + "</h4>\n<ul class=\"funde\">\n";
        for (const auto& f : found) {
            const Markup own = id + "-f" + Num(++counter);
            // A line of 0 or below means that the finding belongs to the file as a whole, and then
            // no line number is added.
            const std::string place = f.line > 0 ? shown + ":" + Str(f.line) : shown;
            // The entry links to its own id, which gives each finding an address within the page.
            m_out += "<li id=\"" + own + "\"" + (f.warning ? Markup(" class=\"warnung\"") : Markup()) + "><a href=\"#" +
                     own + "\">" + Html(place) + "</a> " + Html(f.text) + "</li>\n";
        }
        m_out += "</ul>\n";
    }

    void list(const std::vector<std::string>& paths, const std::string& title) {
        if (paths.empty()) return;
        m_out += "<h3>" + Html(title) + " (" + Num(paths.size()) + ")</h3>\n<ul class=\"pfade\">\n";
        for (const auto& path : paths) m_out += "<li class=\"pfad\">" + Html(path) + "</li>\n";
        m_out += "</ul>\n";
    }

    const ReportData& m_data;
    Markup m_out;
};

std::vector<ReportFinding> FindingsOf(const MemberScan& member) {
    // Merged by line as --scan shows them: on one line the names first.
    std::vector<ReportFinding> out;
    auto name = member.oldNames.begin();
    auto warning = member.warnings.begin();
    while (name != member.oldNames.end() || warning != member.warnings.end()) {
        // The end of the warnings is tested first, and the names' end before the comparison, so
        // neither iterator is read past its last element.
        const bool takeName =
            warning == member.warnings.end() || (name != member.oldNames.end() && name->line <= warning->line);
        if (takeName) {
            out.push_back({name->line, OldNameText(*name), false});
            ++name;
        } else {
            out.push_back({warning->line, WarningText(*warning), true});
            ++warning;
        }
    }
    return out;
}

std::string LocalDate() {
    const std::time_t now = std::time(nullptr);
    // Asked once, before anything else could call it: std::localtime's
    // shared result is safe here and needs no system's own variant.
    const std::tm* local = std::localtime(&now);
    if (!local) return {};
    char text[32];
    // The format gives 16 characters, well within the buffer. If strftime wrote nothing it would
    // return 0, and the date would be empty like the one for a missing local time.
    const std::size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", local);
    return std::string(text, n);
}

// Looks at the folders only, so a file that itself bears the backup folder's name does not count.
// The cast is needed because u8string() holds char8_t, while the name test takes a view of char.
bool InBackupFolder(const fs::path& file) {
    for (const auto& component : file.parent_path()) {
        const std::u8string name = component.u8string();
        if (IsBackupFolderName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))) return true;
    }
    return false;
}

}  // namespace

// The order settles which option wins when several are set. Restore comes first because it alone
// combines with dryRun into a mode of its own; check together with dryRun gives Check.
ReportMode ReportModeOf(const Options& options) {
    if (options.restore) return options.dryRun ? ReportMode::RestoreDryRun : ReportMode::Restore;
    if (options.list) return ReportMode::List;
    if (options.scan) return ReportMode::Scan;
    if (options.check) return ReportMode::Check;
    if (options.dryRun) return ReportMode::DryRun;
    return ReportMode::Run;
}

std::size_t ReportProject::oldNames() const {
    std::size_t n = 0;
    for (const auto& m : members) n += m.oldNames;
    return n;
}

std::size_t ReportProject::warnings() const {
    // Findings on the project file are all warnings, since addScan enters nothing else there, so
    // their number can be added as it is.
    std::size_t n = projectFindings.size();
    for (const auto& m : members) n += m.warnings;
    return n;
}

std::string HtmlReportPage(const ReportData& data) { return Page(data).make(); }

// Writes the command as a POSIX shell would take it back. Arguments made only of harmless
// characters stay bare, all others go in single quotes, where a quote inside closes, adds an
// escaped quote and reopens: it's becomes 'it'\''s'.
std::string CommandLineText(const std::vector<std::string>& args) {
    std::string out = "tulvex-upgrade";
    for (const auto& arg : args) {
        // all_of is true for an empty range, so the emptiness test is needed: an empty argument
        // has to appear as '' and not vanish.
        const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("-_./:=,+@%").find(c) != std::string_view::npos;
        });
        out += ' ';
        if (plain) {
            out += arg;
            continue;
        }
        out += '\'';
        for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

namespace {

// The path as the page's writer takes it; nothing when the program cannot carry it.
std::optional<std::string> ReportInternalPath(const std::string& nativePath) {
    // The bytes are handed over as UTF-8 explicitly, because a path built from a plain std::string
    // would be read in the system's narrow encoding on Windows.
    const fs::path given(std::u8string(nativePath.begin(), nativePath.end()));
    // A path that ends in a separator, such as "out/", names no file and is refused.
    if (given.filename().empty()) return std::nullopt;
    return AbsoluteInternalPath(nativePath);
}

// Whether the file a link (or a chain of them) under the page's name leads to
// lies in a "_Backup" folder: a record or a copy reached through a link.
bool LeadsIntoBackupFolder(const std::string& internal) {
    // Returns false when the name is no link or its target cannot be found out. The target is
    // tested both as it is spelled and with its folder resolved, because a folder on the way may
    // itself be a link into a backup folder.
    try {
        const std::string target = Files().finalTarget(internal);
        if (target == internal) return false;
        const fs::path native = NativePath(target);
        std::error_code ec;
        const fs::path folder = fs::weakly_canonical(native.parent_path(), ec);
        return InBackupFolder(native) || (!ec && InBackupFolder(folder / native.filename()));
    } catch (const RunError&) {
        return false;
    }
}

const char* kNotForAPage =
#ifdef _WIN32
    "Der Bericht kann nur in eine gewöhnliche Datei, nach NUL oder nach CON geschrieben werden: ";
#else
    "Der Bericht kann nur in eine gewöhnliche Datei, ein Zeichengerät oder eine benannte Pipe geschrieben werden: ";
#endif

}  // namespace

// An empty result means that the path can be used. The name is tested first because the later
// checks need the internal path, and the backup folder rule comes before the kind of the target,
// so it holds for devices and descriptors too.
std::string ReportPathProblem(const std::string& nativePath) {
    const std::optional<std::string> internal = ReportInternalPath(nativePath);
    if (!internal) return "Der Bericht kann unter diesem Namen nicht geschrieben werden: " + nativePath;
    const fs::path given(std::u8string(nativePath.begin(), nativePath.end()));
    std::error_code ec;
    // Removing the dots first means that only folders the path really ends up in count:
    // "a/_Backup/../r.html" becomes "a/r.html" and passes this test.
    const fs::path absolute = fs::absolute(given, ec).lexically_normal();
    // Through links too: a "_Backup" folder is the tool's own, whatever leads there.
    const fs::path resolved = fs::weakly_canonical(absolute.parent_path(), ec) / absolute.filename();
    // Three views of the same path: as spelled, with links in its folder resolved, and through a
    // link in the last component. The resolved form is used only if resolving it gave no error.
    if (InBackupFolder(absolute) || (!ec && InBackupFolder(resolved)) || LeadsIntoBackupFolder(*internal))
        return "Der Bericht darf nicht in einem Ordner \"_Backup\" liegen: " + nativePath;
    // A file is replaced whole, by a rename: that would put an ordinary file
    // in the place of anything else. Devices and pipes are written through,
    // and so is a descriptor of the process named by its path, whatever it holds.
    if (OwnDescriptorOf(*internal)) return {};
    // A missing file is fine, since writing the page creates it.
    switch (OutputNodeKindOf(*internal)) {
    case OutputNodeKind::Missing:
    case OutputNodeKind::File:
    case OutputNodeKind::Device:
    case OutputNodeKind::Pipe: break;
    case OutputNodeKind::Folder: return "Der Bericht kann nicht in einen Ordner geschrieben werden: " + nativePath;
    case OutputNodeKind::Other: return kNotForAPage + nativePath;
    }
    return {};
}

// Remembers which file the report path names now. Only an existing ordinary file gets an identity;
// for anything else m_identity stays empty and isReport answers false for every input.
ReportInputCheck::ReportInputCheck(const std::string& nativePath) {
    const std::optional<std::string> internal = ReportInternalPath(nativePath);
    if (!internal) return;
    try {
        if (OutputNodeKindOf(*internal) == OutputNodeKind::File) m_identity = Files().identity(*internal);
    } catch (const RunError&) {
        // Nothing the writer would find either.
    }
}

// Compares file identities instead of spellings, so an input reached under another path is
// recognised too. The remembered identity is the one from construction and is not refreshed when
// the report file is replaced later.
bool ReportInputCheck::isReport(const std::string& internalPath) const {
    if (!m_identity) return false;
    try {
        return Files().identity(internalPath) == m_identity;
    } catch (const RunError&) {
        return false;
    }
}

// Returns nothing on success and the message for the user on failure. The refusals below raise
// RunError themselves, so they take the same way to that message as an error from the file system.
std::optional<std::string> WriteReportPage(const std::string& nativePath, const std::string& page) {
    try {
        const std::optional<std::string> internal = AbsoluteInternalPath(nativePath);
        if (!internal) RaiseError(err::BadFileNameOrNumber);
        // Asked again at the end: what stands there now is what the rename
        // would replace.
        const OutputNodeKind kind = OutputNodeKindOf(*internal);
        if (kind != OutputNodeKind::Missing && kind != OutputNodeKind::File) RaiseError(err::PathFileAccess);
        ReplaceFileContent(*internal, page);
        // Comes after the replacement because the rename changes the folder, and that change is
        // what has to be synced. An error here is reported like a failed write, although the new
        // page is in place by then.
        Files().syncFolder(FolderOf(*internal));
    } catch (const RunError& error) {
        return "Der Bericht kann nicht geschrieben werden: " + nativePath + " (Fehler " + Str(error.number()) + ": " +
               error.description() + ")";
    }
    return std::nullopt;
}

// The date is taken here, so the page shows when the report was set up and not when it was
// finished. The mode is fixed here as well, and endProject and the page depend on it.
HtmlReport::HtmlReport(const Options& options, const std::vector<std::string>& args) : m_path(options.report) {
    m_data.date = LocalDate();
    m_data.version = TULVEX_VERSION;
    m_data.command = CommandLineText(args);
    m_data.mode = ReportModeOf(options);
}

// Always appends a new entry, even for a name that was used before; the calls that follow fill
// this one until endProject.
void HtmlReport::beginProject(const std::string& shown) {
    m_data.projects.push_back({});
    m_data.projects.back().shown = shown;
    m_open = true;
}

// The reference points into a vector, so it is good only until the next beginProject, which may
// move the entries. After endProject a further call opens an unnamed entry instead of changing the
// closed one.
ReportProject& HtmlReport::current() {
    // Data that comes without a project still lands somewhere visible.
    if (!m_open) beginProject("");
    return m_data.projects.back();
}

void HtmlReport::addScan(const ProjectScan& scan) {
    ReportProject& p = current();
    p.looked = true;
    p.oldReference = scan.reference == ReferenceState::OldReference;
    p.projectShown = ShownFilePath(scan.projectPath);
    // Cleared before filling, as the members are below, so scanning the same project again
    // replaces the earlier result and does not double the counts.
    p.projectFindings.clear();
    for (const auto& w : scan.warnings) p.projectFindings.push_back({w.line, WarningText(w), true});
    p.members.clear();
    // A file named twice counts once, as --scan counts it.
    std::set<std::string> seen;
    for (const auto& member : scan.members) {
        // insert() reports false for a path seen before. The first mention wins and keeps its
        // entry text, so a file with 4 old names that is listed twice adds 4 and not 8.
        if (!seen.insert(member.path).second) continue;
        ReportMember m;
        m.entry = member.entry;
        m.shown = ShownFilePath(member.path);
        m.problem = MemberStateText(member);
        m.oldNames = member.oldNames.size();
        m.warnings = member.warnings.size();
        m.findings = FindingsOf(member);
        p.members.push_back(std::move(m));
    }
}

void HtmlReport::addListing(const std::string& projectPath, const std::vector<std::string>& entries) {
    try {
        // ScanProject has to return before addScan touches the entry, so an error from it leaves
        // no half-filled project for the fallback below.
        addScan(ScanProject(projectPath, entries));
    } catch (const RunError&) {
        // The list was read all the same: its entries without counts.
        ReportProject& p = current();
        p.looked = true;
        for (const auto& entry : entries) p.members.push_back({entry, entry, {}, 0, 0, {}});
    }
}

// Replaces an earlier list. Like the two setters below it goes through current(), so it has to be
// called before endProject to reach the right project.
void HtmlReport::setChangedFiles(const std::vector<std::string>& shownPaths) { current().changedFiles = shownPaths; }

void HtmlReport::setLeftAlone(const std::vector<std::string>& shownPaths) { current().leftAlone = shownPaths; }

void HtmlReport::setRecord(const std::string& shownPath) { current().record = shownPath; }

void HtmlReport::endProject(const ProjectOutcome& outcome) {
    ReportProject& p = current();
    p.status = outcome.status;
    p.message = outcome.message;
    p.count = outcome.changedCount;
    // A dry run's or a check's copies lie in its view of the files only.
    if (m_data.mode == ReportMode::Run)
        for (const auto& copy : outcome.backupCopies) p.backupCopies.push_back(NativeText(copy));
    // Closes the entry, so that data arriving later cannot slip into a finished project.
    m_open = false;
}

// Opens a device, a pipe or an own descriptor ahead of finish(), so a target that cannot be
// written is known early. An empty result means no problem. For other targets nothing is opened,
// m_passThrough stays unset, and finish() takes that as the sign to write a file.
std::string HtmlReport::open() {
    const std::optional<std::string> internal = ReportInternalPath(m_path);
    // Silent here, since ReportPathProblem has the message for such a name.
    if (!internal) return {};
    const OutputNodeKind kind = OutputNodeKindOf(*internal);
    if (kind != OutputNodeKind::Device && kind != OutputNodeKind::Pipe && !OwnDescriptorOf(*internal)) return {};
    try {
        bool noReader = false;
        m_passThrough = PassThroughOutput::Open(*internal, noReader);
        if (noReader) return "Der Bericht kann nicht geschrieben werden: " + m_path + " (niemand liest aus der Pipe)";
    } catch (const RunError& error) {
        return "Der Bericht kann nicht geschrieben werden: " + m_path + " (Fehler " + Str(error.number()) + ": " +
               error.description() + ")";
    }
    return {};
}

void HtmlReport::addSkipped(const std::string& shown, const std::string& why) {
    m_data.skipped.push_back({shown, why});
}

int HtmlReport::finish(int exitStatus) {
    // A discarded report writes nothing and leaves the exit status as it is.
    if (m_discarded) return exitStatus;
    // Has to be set before rendering, because the page's head shows it. The page therefore names
    // the status passed in, even if a failed write makes this method return another.
    m_data.exitStatus = exitStatus;
    const std::string page = HtmlReportPage(m_data);
    std::optional<std::string> problem;
    if (m_passThrough) {
        try {
            m_passThrough->write(page);
            // Closed inside the try, so that an error that shows only on closing is reported as
            // well. The reset below then happens on both paths.
            m_passThrough->close();
        } catch (const RunError& error) {
            problem = "Der Bericht kann nicht geschrieben werden: " + m_path + " (Fehler " + Str(error.number()) +
                      ": " + error.description() + ")";
        }
        m_passThrough.reset();
    } else {
        problem = WriteReportPage(m_path, page);
    }
    if (!problem) return exitStatus;
    Write(Stream::Err, "tulvex-upgrade: " + Shown(Stream::Err, *problem, KeepControls::None) + "\n");
    m_problem = *problem;
    // A failed write turns any other status, success included, into a reported error, but an
    // interruption keeps its own status so that the caller still sees it.
    return exitStatus == kExitInterrupted ? exitStatus : kExitErrorReported;
}

}  // namespace tulvex::cli
