#include "cli/scan_report.h"

#include <filesystem>

#include "cli/shown_text.h"
#include "conversion/scan_texts.h"
#include "platform/numbers.h"

namespace tulvex::cli {

namespace fs = std::filesystem;

std::string ShownFilePath(const std::string& internal) {
    const std::string native = NativeText(internal);
    const fs::path path(std::u8string(native.begin(), native.end()));
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec && path.is_absolute()) {
        const fs::path relative = path.lexically_relative(here);
        if (!relative.empty() && *relative.begin() != "..") {
            const std::u8string text = relative.u8string();
            return std::string(text.begin(), text.end());
        }
    }
    return native;
}

std::string ScanReport(const ProjectScan& scan) {
    std::string out;
    const std::string project = ShownFilePath(scan.projectPath);
    // Appended piece by piece: GCC 12 takes chains of + on strings in
    // optimised builds for overlapping copies (a false -Wrestrict).
    auto line = [&out](const std::string& path, std::int32_t number, const std::string& text) {
        out.append(path);
        if (number > 0) out.append(":").append(Str(number));
        out.append(": ").append(text).append("\n");
    };
    for (const auto& w : scan.warnings) line(project, 0, WarningText(w));

    std::size_t names = 0;
    std::size_t warnings = scan.warnings.size();
    std::size_t withNames = 0;
    std::size_t missing = 0;
    std::size_t readOnly = 0;
    for (const auto& member : scan.members) {
        // A file under a second entry was reported under its first.
        if (member.repeatOf) continue;
        const std::string path = ShownFilePath(member.path);
        const std::string state = MemberStateText(member);
        if (!state.empty()) line(path, 0, state);
        if (member.state == MemberState::ReadOnly) ++readOnly;
        if (!member.found()) ++missing;
        // Old names and warnings merged by line; on one line the names first.
        auto name = member.oldNames.begin();
        auto warning = member.warnings.begin();
        while (name != member.oldNames.end() || warning != member.warnings.end()) {
            const bool takeName =
                warning == member.warnings.end() || (name != member.oldNames.end() && name->line <= warning->line);
            const std::int32_t number = takeName ? name->line : warning->line;
            line(path, number, takeName ? OldNameText(*name++) : WarningText(*warning++));
        }
        names += member.oldNames.size();
        warnings += member.warnings.size();
        withNames += member.oldNames.empty() ? 0 : 1;
    }
    auto count = [](std::size_t n) { return Str(static_cast<std::int64_t>(n)); };
    out.append(count(names)).append(" alte(r) Name(n) in ").append(count(withNames)).append(" Datei(en), ");
    out.append(count(warnings)).append(" Warnung(en)");
    if (missing) out.append(", ").append(count(missing)).append(" Datei(en) nicht gefunden oder nicht lesbar");
    if (readOnly) out.append(", ").append(count(readOnly)).append(" Datei(en) schreibgeschützt");
    out.append(".\n");
    return out;
}

}  // namespace tulvex::cli
