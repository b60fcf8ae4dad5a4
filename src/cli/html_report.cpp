#include "cli/html_report.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/numbers.h"

#ifndef TULVEX_VERSION
#define TULVEX_VERSION "2.0.0"
#endif

namespace tulvex::cli {

namespace {

using json = nlohmann::ordered_json;

// Text in an element or an attribute, so that a file name cannot open a tag.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Count(std::size_t n) { return Str(static_cast<std::int64_t>(n)); }

std::string Text(const json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

std::size_t Size(const json& value) { return value.is_array() ? value.size() : 0; }

std::size_t OldNames(const json& project) {
    std::size_t n = 0;
    if (project.contains("files"))
        for (const auto& f : project["files"]) n += Size(f["oldNames"]);
    return n;
}

std::size_t Warnings(const json& project) {
    std::size_t n = Size(project.value("projectWarnings", json::array()));
    if (project.contains("files"))
        for (const auto& f : project["files"]) n += Size(f["warnings"]);
    return n;
}

// What became of the project, in a word or two.
std::string State(const json& project) {
    const std::string result = Text(project.value("result", json()));
    if (result == "error" || result == "usage") {
        const json messages = project.value("messages", json::array());
        std::string first = messages.empty() ? std::string() : Text(messages[0]);
        first = first.substr(0, first.find('\n'));
        return first.empty() ? "Fehler" : "Fehler: " + first;
    }
    if (result == "interrupted") return "abgebrochen";
    if (result == "backups-kept") return "nicht umgestellt (vorhandene Sicherungskopien)";
    const std::string mode = Text(project.value("mode", json()));
    const bool changes = Size(project.value("changedFiles", json::array())) > 0;
    if (mode == "restore")
        return project.value("changedCount", json(0)) != json(0) ? "wiederhergestellt" : "unverändert";
    if (mode == "restore-dry-run")
        return project.value("changedCount", json(0)) != json(0) ? "würde wiederhergestellt" : "unverändert";
    if (!changes) return "unverändert";
    return mode == "run" ? "umgestellt" : "würde geändert";
}

std::string ModeText(const std::string& mode) {
    if (mode == "scan") return "Durchsicht (--scan)";
    if (mode == "check") return "Prüfung (--check)";
    if (mode == "dry-run") return "Probelauf (--dry-run)";
    if (mode == "restore") return "Wiederherstellung (--restore)";
    if (mode == "restore-dry-run") return "Probelauf der Wiederherstellung";
    return "Umstellung";
}

// Old names per project, largest first, as horizontal bars.
std::string BarChart(const std::vector<std::pair<std::string, std::size_t>>& bars) {
    std::vector<std::pair<std::string, std::size_t>> sorted = bars;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::size_t largest = sorted.empty() ? 0 : std::max<std::size_t>(sorted.front().second, 1);
    const int row = 22;
    const int labelWidth = 260;
    const int barWidth = 380;
    const int height = static_cast<int>(sorted.size()) * row + 10;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"700\" height=\"" + Str(height) +
                      "\" viewBox=\"0 0 700 " + Str(height) + "\" role=\"img\" aria-label=\"Alte Namen je Projekt\">\n";
    int y = 5;
    for (const auto& [name, count] : sorted) {
        const auto width = static_cast<std::int64_t>(count * barWidth / largest);
        std::string label = name;
        const std::size_t slash = label.find_last_of("/\\");
        if (slash != std::string::npos) label = label.substr(slash + 1);
        svg += "<text x=\"" + Str(labelWidth - 6) + "\" y=\"" + Str(y + 15) + "\" text-anchor=\"end\">" +
               Escaped(label) + "</text>";
        svg += "<rect x=\"" + Str(labelWidth) + "\" y=\"" + Str(y + 3) + "\" width=\"" + Str(width) +
               "\" height=\"16\" fill=\"#2f6f9f\"/>";
        svg +=
            "<text x=\"" + Str(labelWidth + width + 6) + "\" y=\"" + Str(y + 15) + "\">" + Count(count) + "</text>\n";
        y += row;
    }
    return svg + "</svg>\n";
}

const char* kStyle =
    "body{font-family:sans-serif;font-size:10.5pt;color:#111;max-width:60em;margin:1.5em auto;padding:0 1em}"
    "h1{font-size:17pt;margin-bottom:.2em}h2{font-size:13pt;margin-top:1.6em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse;width:100%;margin:.5em 0}"
    "th,td{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}"
    "td.n{text-align:right;width:6em}th{background:#eee}"
    "code,.f{font-family:monospace;font-size:9.5pt;overflow-wrap:anywhere}"
    "ul.f{padding-left:1.2em}.state{font-weight:bold}"
    "svg text{font-family:sans-serif;font-size:11px}"
    "@page{size:A4;margin:15mm}"
    "@media print{body{margin:0;max-width:none}h2{break-after:avoid}tr,li{break-inside:avoid}}";

}  // namespace

std::string ReportDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32] = {};
    std::strftime(text, sizeof text, "%d.%m.%Y, %H:%M", &local);
    return text;
}

std::string HtmlReport(const ReportHeading& heading, const std::vector<std::string>& projectDocuments) {
    std::vector<json> projects;
    for (const auto& document : projectDocuments) {
        json parsed = json::parse(document, nullptr, false);
        if (parsed.is_object()) projects.push_back(std::move(parsed));
    }

    std::size_t names = 0;
    std::size_t warnings = 0;
    std::size_t changed = 0;
    std::size_t failed = 0;
    std::vector<std::pair<std::string, std::size_t>> bars;
    for (const auto& p : projects) {
        names += OldNames(p);
        warnings += Warnings(p);
        changed += Size(p.value("changedFiles", json::array()));
        const std::string result = Text(p.value("result", json()));
        if (result == "error" || result == "usage") ++failed;
        bars.emplace_back(Text(p.value("project", json())), OldNames(p));
    }

    std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\" xml:lang=\"de\">\n";
    out += "<head>\n<meta charset=\"utf-8\"/>\n<title>Tulvex 2.0 – Bericht</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";
    out += "<h1>Tulvex 2.0 – Bericht</h1>\n<table>\n";
    out += "<tr><th>Datum</th><td>" + Escaped(heading.date) + "</td></tr>\n";
    out += "<tr><th>Version</th><td>tulvex-upgrade " TULVEX_VERSION "</td></tr>\n";
    out += "<tr><th>Befehl</th><td><code>" + Escaped(heading.command) + "</code></td></tr>\n";
    out += "<tr><th>Art</th><td>" + Escaped(ModeText(heading.mode)) + "</td></tr>\n";
    out += "<tr><th>Rückgabewert</th><td>" + Str(heading.exitStatus) + "</td></tr>\n</table>\n";

    out += "<h2>Gesamt</h2>\n<table>\n";
    out += "<tr><th>Projekte</th><td class=\"n\">" + Count(projects.size()) + "</td></tr>\n";
    out += "<tr><th>Alte Namen</th><td class=\"n\">" + Count(names) + "</td></tr>\n";
    out += "<tr><th>Warnungen</th><td class=\"n\">" + Count(warnings) + "</td></tr>\n";
    out += std::string("<tr><th>") + (heading.mode == "run" ? "Geänderte Dateien" : "Dateien, die sich ändern würden") +
           "</th><td class=\"n\">" + Count(changed) + "</td></tr>\n";
    out += "<tr><th>Projekte mit Fehler</th><td class=\"n\">" + Count(failed) + "</td></tr>\n</table>\n";
    if (!projects.empty()) out += "<h2>Alte Namen je Projekt</h2>\n" + BarChart(bars);

    std::size_t number = 0;
    for (const auto& p : projects) {
        ++number;
        const std::string anchor = "p" + Count(number);
        out += "<h2 id=\"" + anchor + "\">" + Escaped(Text(p.value("project", json()))) + "</h2>\n";
        out += "<p>Zustand: <span class=\"state\">" + Escaped(State(p)) + "</span>; " + Count(OldNames(p)) +
               " alte(r) Name(n), " + Count(Warnings(p)) + " Warnung(en).</p>\n";
        for (const auto& w : p.value("projectWarnings", json::array()))
            out += "<p>" + Escaped(Text(w["text"])) + "</p>\n";

        const json files = p.value("files", json::array());
        if (!files.empty()) {
            out += "<table>\n<tr><th>Datei</th><th>Zustand</th><th>Alte Namen</th><th>Warnungen</th></tr>\n";
            std::size_t file = 0;
            for (const auto& f : files) {
                ++file;
                const std::string id = anchor + "-" + Count(file);
                const bool findings = Size(f["oldNames"]) + Size(f["warnings"]) > 0;
                std::string entry = Escaped(Text(f["entry"]));
                if (findings) entry = "<a href=\"#" + id + "\">" + entry + "</a>";
                std::string state = Text(f["state"]);
                if (f["error"].is_object()) state = "Fehler " + Str(f["error"].value("number", 0));
                out += "<tr><td class=\"f\">" + entry + "</td><td>" + Escaped(state) + "</td><td class=\"n\">" +
                       Count(Size(f["oldNames"])) + "</td><td class=\"n\">" + Count(Size(f["warnings"])) +
                       "</td></tr>\n";
            }
            out += "</table>\n";
            file = 0;
            for (const auto& f : files) {
                ++file;
                if (Size(f["oldNames"]) + Size(f["warnings"]) == 0) continue;
                const std::string id = anchor + "-" + Count(file);
                const std::string name = Text(f["entry"]);
                out += "<ul class=\"f\" id=\"" + id + "\">\n";
                // Old names and warnings by line, the names first, as --scan lists them.
                std::vector<std::pair<std::int64_t, std::string>> lines;
                for (const auto& n : f["oldNames"])
                    lines.emplace_back(n.value("line", 0) * 2,
                                       "\"" + Text(n["name"]) + "\" wird zu \"" + Text(n["replacement"]) + "\"");
                for (const auto& w : f["warnings"]) lines.emplace_back(w.value("line", 0) * 2 + 1, Text(w["text"]));
                std::stable_sort(lines.begin(), lines.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const std::int64_t line = lines[i].first / 2;
                    const std::string where = name + (line > 0 ? ":" + Str(line) : std::string());
                    const std::string findingId = id + "-" + Count(i + 1);
                    out += "<li id=\"" + findingId + "\"><a href=\"#" + findingId + "\">" + Escaped(where) +
                           "</a>: " + Escaped(lines[i].second) + "</li>\n";
                }
                out += "</ul>\n";
            }
        }
        const json changedFiles = p.value("changedFiles", json::array());
        if (!changedFiles.empty()) {
            out += std::string("<p>") + (Text(p.value("mode", json())) == "run" ? "Geändert:" : "Würden geändert:") +
                   "</p>\n<ul class=\"f\">\n";
            for (const auto& c : changedFiles) out += "<li>" + Escaped(Text(c)) + "</li>\n";
            out += "</ul>\n";
        }
        const json copies = p.value("backupCopies", json::array());
        if (!copies.empty()) {
            out += "<p>Sicherungskopien:</p>\n<ul class=\"f\">\n";
            for (const auto& c : copies) out += "<li>" + Escaped(Text(c)) + "</li>\n";
            out += "</ul>\n";
        }
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace tulvex::cli
