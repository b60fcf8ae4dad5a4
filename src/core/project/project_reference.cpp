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

namespace {

ReferenceState StateOf(std::string_view projectText, const std::string& lowered) {
    // Upgraded once already: a second run never removes an old line that a
    // partial run left in place.
    if (lowered.find("tulvex2.dll") != std::string::npos) return ReferenceState::AlreadyVersion2;
    if (!Contains(projectText, "Reference=", Compare::IgnoreCase)) return ReferenceState::NoReferences;
    if (lowered.find("tulvex.dll#") == std::string::npos) return ReferenceState::NoOldReference;
    return ReferenceState::OldReference;
}

}  // namespace

ReferenceState ProjectReferenceState(std::string_view projectText) {
    return StateOf(projectText, LowerCase(projectText));
}

std::optional<std::string> UpdatedProjectText(std::string_view projectText, bool allTicked) {
    const std::string lowered = LowerCase(projectText);
    const ReferenceState state = StateOf(projectText, lowered);
    if (state == ReferenceState::AlreadyVersion2 || state == ReferenceState::NoReferences) return std::nullopt;
    // Without a line to replace the text stays as it was, so that running the
    // update again never grows the file; only a missing final line end is
    // supplied, as the format wants one.
    if (state == ReferenceState::NoOldReference) {
        std::string same(projectText);
        if (lowered.find("tulvex.dll") != std::string::npos && !same.ends_with('\n') && !same.ends_with('\r'))
            same.append("\r\n");
        return same;
    }

    // A byte order mark that an editor put in front belongs to the file, not
    // to its first line: it stays in front, also when that line is replaced.
    std::string out;
    out.reserve(projectText.size() + 2 * kTulvex2ReferenceLine.size() + 2);
    std::size_t start = 0;
    if (projectText.starts_with(kUtf8ByteOrderMark)) {
        out.append(kUtf8ByteOrderMark);
        start = kUtf8ByteOrderMark.size();
    }

    // Lines end where reading lines ends them (CR LF, lone LF, lone CR), so a
    // project saved with other line ends is not taken for one single line.
    // Empty pieces are kept: a text ending in a line end has an empty last line.
    const std::string_view lowerView(lowered);
    for (std::size_t i = start; i < projectText.size(); ++i) {
        const char c = projectText[i];
        if (c != '\r' && c != '\n') continue;
        AppendLine(out, projectText.substr(start, i - start), lowerView.substr(start, i - start), allTicked);
        if (c == '\r' && i + 1 < projectText.size() && projectText[i + 1] == '\n') ++i;
        start = i + 1;
    }
    AppendLine(out, projectText.substr(start), lowerView.substr(start), allTicked);
    return out;
}

std::string WithoutOldReferences(std::string_view bothText) {
    std::string out;
    out.reserve(bothText.size());
    while (!bothText.empty()) {
        const std::size_t end = bothText.find("\r\n");
        const std::size_t next = end == std::string_view::npos ? bothText.size() : end + 2;
        const std::string_view line = bothText.substr(0, next);
        if (LowerCase(line).find("tulvex.dll#") == std::string::npos) out.append(line);
        bothText.remove_prefix(next);
    }
    return out;
}

bool UpdateProjectReference(const std::string& projectPath, std::string_view projectText, bool allTicked) {
    const auto text = UpdatedProjectText(projectText, allTicked);
    if (!text) return false;
    ReplaceFileContent(projectPath, *text);
    return *text != projectText;
}

}  // namespace tulvex
