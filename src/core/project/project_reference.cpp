#include "project/project_reference.h"

#include "platform/files.h"
#include "platform/text.h"

namespace tulvex {

namespace {

// Appends one line of the new text, with the line end the project format uses.
void AppendLine(std::string& out, std::string_view line, std::string_view lowered, bool allTicked) {
    if (lowered.find("tulvex.dll#") != std::string_view::npos) {
        out.append(kTulvex2ReferenceLine);
        out.append("\r\n");
        // Members left unconverted still need the old library.
        if (allTicked) return;
    }
    out.append(line);
    out.append("\r\n");
}

}  // namespace

std::optional<std::string> UpdatedProjectText(std::string_view projectText, bool allTicked) {
    const std::string lowered = LowerCase(projectText);
    // Upgraded once already: a second run never removes an old line that a
    // partial run left in place.
    if (lowered.find("tulvex2.dll") != std::string::npos) return std::nullopt;
    if (!Contains(projectText, "Reference=", Compare::IgnoreCase)) return std::nullopt;
    if (lowered.find("tulvex.dll") == std::string::npos) return std::string(projectText);

    // Lines end where reading lines ends them (CR LF, lone LF, lone CR), so a
    // project saved with other line ends is not taken for one single line.
    // Empty pieces are kept: a text ending in a line end has an empty last line.
    std::string out;
    out.reserve(projectText.size() + 2 * kTulvex2ReferenceLine.size() + 2);
    const std::string_view lowerView(lowered);
    std::size_t start = 0;
    for (std::size_t i = 0; i < projectText.size(); ++i) {
        const char c = projectText[i];
        if (c != '\r' && c != '\n') continue;
        AppendLine(out, projectText.substr(start, i - start), lowerView.substr(start, i - start), allTicked);
        if (c == '\r' && i + 1 < projectText.size() && projectText[i + 1] == '\n') ++i;
        start = i + 1;
    }
    AppendLine(out, projectText.substr(start), lowerView.substr(start), allTicked);
    return out;
}

void UpdateProjectReference(const std::string& projectPath, std::string_view projectText, bool allTicked) {
    if (auto text = UpdatedProjectText(projectText, allTicked)) ReplaceFileContent(projectPath, *text);
}

}  // namespace tulvex
