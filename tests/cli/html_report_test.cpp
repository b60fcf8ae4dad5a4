// The page of --report made from its data: escaping, states, the chart's
// order, its path rules and how it is written.
#include "cli/html_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#include "cli/html_markup.h"
#include "cli/upgrade_tool.h"
#include "platform/codepage.h"
#include "platform/fault_injection.h"
#include "platform/run_error.h"
#include "support/temp_folder.h"

namespace tulvex::cli {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

bool ValidUtf8(const std::string& text) {
    std::size_t i = 0;
    char32_t c = 0;
    while (i < text.size())
        if (!NextUtf8(text, i, c)) return false;
    return true;
}

// Parsed by a strict XML parser, which fails on any error of form.
void ExpectWellFormed(const std::string& page) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint fehlt (libxml2-utils): der Bericht wird nicht auf Wohlgeformtheit geprüft";
    const TempFolder dir;
    const fs::path file = dir.write("page.html", page);
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << page;
}

// The page takes markup only: the code's own literals, text escaped by
// Html(), numbers by Number(). Text held in any other form does not become
// markup by a slip, neither alone nor joined to markup.
template <typename A, typename B>
concept Joinable = requires(A a, B b) {
    a + b;
};

static_assert(std::is_convertible_v<const char (&)[5], Markup>);
static_assert(!std::is_convertible_v<std::string, Markup>);
static_assert(!std::is_constructible_v<Markup, std::string>);
static_assert(!std::is_constructible_v<Markup, std::string_view>);
static_assert(!std::is_constructible_v<Markup, const char*>);
static_assert(!std::is_convertible_v<Markup, std::string>);
static_assert(Joinable<const char (&)[5], Markup> && Joinable<Markup, const char (&)[5]>);
static_assert(!Joinable<std::string, Markup> && !Joinable<Markup, std::string>);
static_assert(!Joinable<const char*, Markup> && !Joinable<Markup, const char*>);

TEST(HtmlMarkup, TextJoinsMarkupOnlyEscaped) {
    const Markup cell = "<code>" + Html("a<b> & \"c\" \x1b\xff") + "</code> " + Number(-12);
    EXPECT_EQ(cell.text(), "<code>a&lt;b&gt; &amp; &quot;c&quot; \\x1b\\xff</code> -12");
}

ReportProject Project(const std::string& shown, std::size_t names, int status = kExitCompleted,
                      std::int32_t count = 0) {
    ReportProject p;
    p.shown = shown;
    p.status = status;
    p.count = count;
    p.looked = true;
    p.projectShown = shown;
    ReportMember m;
    m.entry = "frmA.frm";
    m.shown = "P/frmA.frm";
    m.oldNames = names;
    for (std::size_t i = 0; i < names; ++i)
        m.findings.push_back({static_cast<std::int32_t>(i + 3), "\"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"", false});
    p.members.push_back(m);
    return p;
}

TEST(HtmlReportPage, EscapesHostileTextsAndMendsBytesThatAreNoUtf8) {
    ReportData data;
    data.date = "01.02.2025 10:00";
    data.version = "2.0.0";
    data.command = CommandLineText({"--report", "a b.html", "<script>alert(1)</script>.vbp"});
    ReportProject p = Project("<script>alert(\"x\")</script> & 'q'.vbp", 1, kExitErrorReported);
    p.message = "Projektdatei nicht gefunden: <b>&amp;";
    p.members[0].entry = "M\xfc<i>\x01.bas";
    p.members[0].shown = "P/M\xfc<i>\x01.bas";
    p.members[0].findings.push_back({9, "Warnung: \"Tulvex.<Hide>\" & mehr", true});
    // The member's state cell, which the tool fills with fixed texts only.
    p.members[0].problem = "<i>schreibgeschützt</i> & \"Fehler 75\"";
    p.backupCopies = {"/tmp/_Backup/\"q\".frm"};
    data.projects.push_back(p);
    const std::string page = HtmlReportPage(data);

    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;.vbp"), std::string::npos);
    EXPECT_NE(page.find("Fehler: Projektdatei nicht gefunden: &lt;b&gt;&amp;amp;"), std::string::npos);
    EXPECT_NE(page.find("P/M\\xfc&lt;i&gt;\\x01.bas:9"), std::string::npos);
    EXPECT_NE(page.find("Warnung: &quot;Tulvex.&lt;Hide&gt;&quot; &amp; mehr"), std::string::npos);
    EXPECT_NE(page.find("<td>&lt;i&gt;schreibgeschützt&lt;/i&gt; &amp; &quot;Fehler 75&quot;</td></tr>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("tulvex-upgrade --report &#39;a b.html&#39; &#39;&lt;script&gt;"), std::string::npos);
    EXPECT_TRUE(ValidUtf8(page));
    ExpectWellFormed(page);
}

TEST(HtmlReportPage, NoScriptNothingLoadedAndPrintStyles) {
    ReportData data;
    data.projects.push_back(Project("P/P.vbp", 2));
    const std::string page = HtmlReportPage(data);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\""));
    EXPECT_NE(page.find("<meta charset=\"utf-8\"/>"), std::string::npos);
    EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
    EXPECT_NE(page.find("@media print"), std::string::npos);
    EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    for (const char* banned : {"<script", "src=", "<link", "@import", "url(", "http://example", "https://"})
        EXPECT_EQ(page.find(banned), std::string::npos) << banned;
    ExpectWellFormed(page);
}

// The values of the chart's bars in their order on the page.
std::vector<std::string> BarOrder(const std::string& page) {
    std::vector<std::string> values;
    const std::string key = "data-alte-namen=\"";
    for (std::size_t at = page.find(key); at != std::string::npos; at = page.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        values.push_back(page.substr(start, page.find('"', start) - start));
    }
    return values;
}

TEST(HtmlReportPage, ChartShowsOldNamesPerProjectLargestFirst) {
    ReportData data;
    data.projects = {Project("A.vbp", 2), Project("B.vbp", 7), Project("C.vbp", 0), Project("D.vbp", 2)};
    const std::string page = HtmlReportPage(data);
    EXPECT_EQ(BarOrder(page), (std::vector<std::string>{"7", "2", "2", "0"}));
    // Ties keep the order the projects ran in.
    EXPECT_LT(page.find("<title>A.vbp: 2</title>"), page.find("<title>D.vbp: 2</title>"));
    // The largest bar is the full width, the others in proportion.
    EXPECT_NE(page.find("width=\"360\" height=\"16\""), std::string::npos);
    EXPECT_NE(page.find("width=\"103\" height=\"16\""), std::string::npos);
    EXPECT_NE(page.find("width=\"0\" height=\"16\""), std::string::npos);
    // Totals over all projects.
    EXPECT_NE(page.find("<th>Alte Namen</th><td class=\"zahl\">11</td>"), std::string::npos);
    EXPECT_NE(page.find("<th>Projekte</th><td class=\"zahl\">4</td>"), std::string::npos);
    ExpectWellFormed(page);
}

TEST(HtmlReportPage, StateOfEachProjectInEachMode) {
    struct Case {
        ReportMode mode;
        int status;
        std::int32_t count;
        std::size_t names;
        std::string message;
        std::string state;
    };
    const Case cases[] = {
        {ReportMode::Run, kExitCompleted, 2, 1, "", "geaendert\">umgestellt<"},
        {ReportMode::Run, kExitCompleted, 0, 0, "", "gleich\">unverändert<"},
        {ReportMode::Run, kExitErrorReported, 0, 1, "Fehler: 75 Zugriff", "fehler\">Fehler: 75 Zugriff<"},
        {ReportMode::Run, kExitUsage, 0, 0, "Projektdatei nicht gefunden: X.vbp",
         "fehler\">Fehler: Projektdatei nicht gefunden: X.vbp<"},
        {ReportMode::Run, kExitInterrupted, 0, 0, "", "fehler\">mit Strg+C abgebrochen<"},
        {ReportMode::Run, kExitBackupsKept, 0, 1, "",
         "fehler\">nicht umgestellt: vorhandene Sicherungskopien nicht überschrieben (&quot;Nein&quot;)<"},
        {ReportMode::DryRun, kExitCompleted, 1, 1, "", "geaendert\">würde geändert<"},
        {ReportMode::Check, kExitChangesPending, 1, 1, "", "geaendert\">würde geändert<"},
        {ReportMode::Check, kExitCompleted, 0, 0, "", "gleich\">unverändert<"},
        {ReportMode::Scan, kExitCompleted, 0, 3, "", "geaendert\">würde geändert<"},
        {ReportMode::Scan, kExitCompleted, 0, 0, "", "gleich\">unverändert<"},
        {ReportMode::List, kExitCompleted, 0, 1, "", "geaendert\">würde geändert<"},
        {ReportMode::Restore, kExitCompleted, 2, 0, "", "geaendert\">wiederhergestellt<"},
        {ReportMode::Restore, kExitBackupsKept, 0, 0, "", "fehler\">nicht wiederhergestellt (&quot;Nein&quot;)<"},
        {ReportMode::RestoreDryRun, kExitCompleted, 1, 0, "", "geaendert\">würde wiederhergestellt<"},
        {ReportMode::RestoreDryRun, kExitCompleted, 0, 0, "", "gleich\">unverändert<"},
    };
    for (const Case& c : cases) {
        ReportData data;
        data.mode = c.mode;
        ReportProject p = Project("P.vbp", c.names, c.status, c.count);
        p.message = c.message;
        data.projects.push_back(p);
        const std::string page = HtmlReportPage(data);
        EXPECT_NE(page.find("<span class=\"zustand " + c.state), std::string::npos)
            << static_cast<int>(c.mode) << " " << c.status << " " << c.state;
    }
}

TEST(HtmlReportPage, EachFindingIsAnchoredAsFileAndLine) {
    ReportData data;
    ReportProject p = Project("P/P.vbp", 2);
    p.projectFindings.push_back({0, "Warnung: kein Verweis", true});
    data.projects.push_back(p);
    const std::string page = HtmlReportPage(data);
    EXPECT_NE(page.find("<li id=\"p1-f1\" class=\"warnung\"><a href=\"#p1-f1\">P/P.vbp</a> Warnung: kein Verweis</li>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<li id=\"p1-f2\"><a href=\"#p1-f2\">P/frmA.frm:3</a> &quot;Tulvex.PopUp&quot;"),
              std::string::npos);
    EXPECT_NE(page.find("<li id=\"p1-f3\"><a href=\"#p1-f3\">P/frmA.frm:4</a>"), std::string::npos);
    // The members' table links to each file's findings.
    EXPECT_NE(page.find("<a href=\"#p1-d1\">P/frmA.frm</a>"), std::string::npos);
    EXPECT_NE(page.find("<h4 id=\"p1-d1\">P/frmA.frm</h4>"), std::string::npos);
}

TEST(CommandLineText, QuotesWhatAShellWouldSplitOrExpand) {
    EXPECT_EQ(CommandLineText({"--all", "--report=b.html", "P/P.vbp"}), "tulvex-upgrade --all --report=b.html P/P.vbp");
    EXPECT_EQ(CommandLineText({"a b", "it's", "", "$HOME"}), "tulvex-upgrade 'a b' 'it'\\''s' '' '$HOME'");
}

TEST(ReportPathProblem, RefusesEveryBackupFolderInAnyLetterCase) {
    const TempFolder dir;
    fs::create_directories(dir.path() / "Real" / "_backup");
    // Where links cannot be made (Windows without the right), the link's case checks the folder itself.
    std::error_code noLink;
    fs::create_directory_symlink(dir.path() / "Real" / "_backup", dir.path() / "Link", noLink);
    if (noLink) fs::create_directories(dir.path() / "Link" / "_Backup");
    const fs::path linked = noLink ? dir.path() / "Link" / "_Backup" : dir.path() / "Link";
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {"_Backup/r.html", true},
        {"x/_BACKUP/r.html", true},
        {(dir.path() / "Real" / "_backup" / "r.html").string(), true},
        {(linked / "r.html").string(), true},
        {"x/_Backup/../r.html", false},
        {"x/Backup/r.html", false},
        {"x/_Backup.html", false},
        {"x/_Backups/r.html", false},
        {"r.html", false},
    };
    for (const auto& c : cases) {
        const std::string problem = ReportPathProblem(c.path);
        if (c.refused)
            EXPECT_EQ(problem, "Der Bericht darf nicht in einem Ordner \"_Backup\" liegen: " + c.path);
        else
            EXPECT_EQ(problem, "") << c.path;
    }
}

#ifdef _WIN32
// The devices Windows keeps in every folder: NUL and CON are written through
// as a redirect writes to them, the others are no place for a page. (Whether
// "nul.html" is NUL too depends on the Windows version: it is written through
// where the system takes it for NUL, refused where it does not.)
TEST(ReportPathProblem, NulAndConAreWrittenThroughOtherDeviceNamesAreRefused) {
    for (const std::string name : {"NUL", "nul", "Con", "C:\\Projekte\\NUL"})
        EXPECT_EQ(ReportPathProblem(name), "") << name;
    for (const std::string name : {"AUX", "prn", "COM1", "lpt9", "C:\\Projekte\\aux.txt"}) {
        EXPECT_EQ(ReportPathProblem(name),
                  "Der Bericht kann nur in eine gewöhnliche Datei, nach NUL oder nach CON geschrieben werden: " + name);
    }
}

TEST(HtmlReport, APageToNulIsWrittenThroughAndLeavesNoFile) {
    const TempFolder dir;
    Options options;
    options.scan = true;
    options.report = (dir.path() / "NUL").string();
    HtmlReport page(options, {"--scan", "--report", options.report});
    EXPECT_EQ(page.open(), "");
    EXPECT_EQ(page.finish(kExitCompleted), kExitCompleted);
    EXPECT_EQ(page.problem(), "");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
#endif

TEST(WriteReportPage, EachFailingOperationLeavesTheOldFileOrTheWholePage) {
    const TempFolder dir;
    const fs::path file = dir.path() / "bericht.html";
    const std::string page(300 * 1024, 'x');  // more than one block of the writer
    for (const int error : {err::DiskFull, err::DeviceIo, err::PermissionDenied}) {
        for (std::uint64_t n = 1;; ++n) {
            test::WriteBytes(file, "alt");
            fault::Arm(n, error, false);
            const std::optional<std::string> problem = WriteReportPage(file.string(), page);
            fault::Disarm();
            const std::string now = test::ReadBytes(file);
            // Nothing but the page itself is left in the folder.
            std::size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
            EXPECT_EQ(entries, 1u) << n;
            if (!problem) {
                EXPECT_EQ(now, page);
                EXPECT_GT(n, 3u);  // it did reach a failure point before
                break;
            }
            EXPECT_TRUE(problem->starts_with("Der Bericht kann nicht geschrieben werden: " + file.string() +
                                             " (Fehler " + std::to_string(error)))
                << *problem;
            EXPECT_TRUE(now == "alt" || now == page) << n;
            ASSERT_LT(n, 200u);
        }
    }
}

TEST(WriteReportPage, AMissingFolderOrAFolderInTheWayIsAnError) {
    const TempFolder dir;
    fs::create_directory(dir.path() / "ordner.html");
    for (const fs::path& target : {dir.path() / "fehlt" / "r.html", dir.path() / "ordner.html"}) {
        const std::optional<std::string> problem = WriteReportPage(target.string(), "<p/>");
        ASSERT_TRUE(problem) << target;
        EXPECT_TRUE(problem->starts_with("Der Bericht kann nicht geschrieben werden: " + target.string() + " (Fehler "))
            << *problem;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "fehlt"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "ordner.html"));
}

}  // namespace
}  // namespace tulvex::cli
