/*
 * Turns the results of a project scan into text, one line per finding, with a summary at the end.
 * ScanReportWriter returns each piece as a string and adds to its running totals on the way, so
 * the summary is right only after the project file and the members have gone through the same
 * writer. ScanReport does this in one go with a writer of its own.
 */
#include "cli/scan_report.h"

#include <filesystem>

#include "cli/shown_text.h"
#include "conversion/scan_texts.h"
#include "platform/numbers.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

std::string ShownFilePath(const std::string& internal) {
    const std::string native = NativeText(internal);
    // Built from char8_t so that the bytes are taken as UTF-8, not in the system's narrow
    // encoding.
    const fs::path path(std::u8string(native.begin(), native.end()));
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec && path.is_absolute()) {
        const fs::path relative = path.lexically_relative(here);
        // Empty means no relative form exists, as between two drives; a leading ".." means the
        // file lies outside the current folder. Both keep the full native path.
        if (!relative.empty() && *relative.begin() != "..") {
            const std::u8string text = relative.u8string();
            return std::string(text.begin(), text.end());
        }
    }
    return native;
}

namespace {

// Appended piece by piece: GCC 12 takes chains of + on strings in
// optimised builds for overlapping copies (a false -Wrestrict).
void Line(std::string& out, const std::string& path, std::int32_t number, const std::string& text) {
    out.append(path);
    if (number > 0) out.append(":").append(Str(number));
    out.append(": ").append(text).append("\n");
}

}  // namespace

std::string ScanReportWriter::projectFile(const ProjectScan& scan) {
    std::string out;
    const std::string project = ShownFilePath(scan.projectPath);
    for (const auto& w : scan.warnings) Line(out, project, 0, WarningText(w));
    m_warnings += scan.warnings.size();
    return out;
}

std::string ScanReportWriter::member(const MemberScan& member) {
    std::string out;
    // A file under a second entry was reported under its first.
    if (member.repeatOf) return out;
    // A repeated entry has returned by now without touching the totals, so its file counts once.
    const std::string path = ShownFilePath(member.path);
    const std::string state = MemberStateText(member);
    if (!state.empty()) Line(out, path, 0, state);
    if (member.state == MemberState::ReadOnly) ++m_readOnly;
    if (!member.found()) ++m_missing;
    // Old names and warnings merged by line; on one line the names first.
    auto name = member.oldNames.begin();
    auto warning = member.warnings.begin();
    while (name != member.oldNames.end() || warning != member.warnings.end()) {
        const bool takeName =
            warning == member.warnings.end() || (name != member.oldNames.end() && name->line <= warning->line);
        // Read before the next statement advances the iterator.
        const std::int32_t number = takeName ? name->line : warning->line;
        Line(out, path, number, takeName ? OldNameText(*name++) : WarningText(*warning++));
    }
    m_names += member.oldNames.size();
    m_warnings += member.warnings.size();
    // Counts files, not names: three old names in one member add 3 to m_names but 1 here.
    m_withNames += member.oldNames.empty() ? 0 : 1;
    return out;
}

std::string ScanReportWriter::summary() const {
    std::string out;
    auto count = [](std::size_t n) { return Str(static_cast<std::int64_t>(n)); };
    out.append(count(m_names)).append(" alte(r) Name(n) in ").append(count(m_withNames)).append(" Datei(en), ");
    out.append(count(m_warnings)).append(" Warnung(en)");
    if (m_missing) out.append(", ").append(count(m_missing)).append(" Datei(en) nicht gefunden oder nicht lesbar");
    if (m_readOnly) out.append(", ").append(count(m_readOnly)).append(" Datei(en) schreibgeschützt");
    out.append(".\n");
    return out;
}

std::string ScanReport(const ProjectScan& scan) {
    ScanReportWriter writer;
    std::string out = writer.projectFile(scan);
    for (const auto& member : scan.members) out += writer.member(member);
    return out + writer.summary();
}

}  // namespace tulvex::cli
