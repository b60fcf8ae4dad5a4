#pragma once

#include <string>
#include <vector>

namespace tulvex::cli {

struct ReportHeading {
    std::string mode;     // as the JSON documents name it
    std::string command;  // the command line, for the record
    std::string date;     // when the page was made
    int exitStatus = 0;
};

// The page --report writes: one self-contained HTML document (German,
// UTF-8, well-formed as XML, no scripts, nothing loaded from elsewhere, laid
// out for A4), made from each project's JSON document: the heading, the
// totals, a bar chart of old names per project (largest first, inline SVG),
// and per project its state ("umgestellt", "würde geändert", "unverändert",
// "Fehler …"), its members with their counts of old names and warnings,
// each finding anchored as DATEI:ZEILE, and for a run the changed files and
// the backup copies.
std::string HtmlReport(const ReportHeading& heading, const std::vector<std::string>& projectDocuments);

// The local date and time as the page shows it ("17.12.2026, 15:20").
std::string ReportDate();

}  // namespace tulvex::cli
