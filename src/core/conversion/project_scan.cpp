#include "conversion/project_scan.h"

#include <algorithm>

#include "conversion/convert_file.h"
#include "conversion/member_path.h"
#include "conversion/old_name_renamer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "project/project_reader.h"

namespace tulvex {

namespace {

// A byte that continues an identifier: ASCII letters, digits and the
// underscore, and the letters of Windows-1252, which VB6 on a German system
// takes in names too.
bool IsIdentifierByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_') return true;
    if (b >= 0xC0) return b != 0xD7 && b != 0xF7;
    return b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C || b == 0x9E || b == 0x9F;
}

// Collects what the renamer replaces in one member, as it replaces it.
class MemberHits final : public OldNameHits {
public:
    explicit MemberHits(MemberScan& scan) : m_scan(scan) {}

    void startLine(std::int32_t line, bool codePart) {
        m_line = line;
        m_codePart = codePart;
    }

    void hit(std::size_t entry, std::string_view text, std::size_t at) override {
        const std::size_t end = at + OldNames[entry].size();
        std::string written(text.substr(at, OldNames[entry].size()));
        if (!m_codePart) {
            m_scan.warnings.push_back({WarningKind::DesignerPart, m_line, std::move(written)});
            return;
        }
        m_scan.oldNames.push_back({m_line, entry, written});
        const bool before = at > 0 && IsIdentifierByte(text[at - 1]);
        const bool after = end < text.size() && IsIdentifierByte(text[end]);
        if (!before && !after) return;
        std::size_t from = at;
        while (from > 0 && IsIdentifierByte(text[from - 1])) --from;
        std::size_t to = end;
        while (to < text.size() && IsIdentifierByte(text[to])) ++to;
        m_scan.warnings.push_back({WarningKind::InsideIdentifier, m_line, std::string(text.substr(from, to - from))});
    }

private:
    MemberScan& m_scan;
    std::int32_t m_line = 0;
    bool m_codePart = false;
};

// "Tulvex." as a word of its own, before a name the renamer left there: the
// line as the run writes it holds no old name any more, so every such stem
// names something the run does not know.
void AddUnknownNames(std::string_view written, std::int32_t line, std::vector<ScanWarning>& warnings) {
    using old_names::kStem;
    for (std::size_t at = old_names::NextStem(written, 0); at != std::string_view::npos;
         at = old_names::NextStem(written, at + 1)) {
        if (at > 0 && IsIdentifierByte(written[at - 1])) continue;
        std::size_t end = at + kStem.size();
        while (end < written.size() && IsIdentifierByte(written[end])) ++end;
        if (end == at + kStem.size()) continue;
        warnings.push_back({WarningKind::UnknownName, line, std::string(written.substr(at, end - at))});
    }
}

void ReadMember(const std::string& target, MemberScan& scan) {
    MemberHits hits(scan);
    OldNameRenamer renamer(&hits);
    LineReader reader(target);
    bool codePart = false;
    std::int32_t line = 0;
    std::int32_t firstLoneEnd = 0;
    std::uint64_t consumed = 0;
    while (!reader.atEnd()) {
        const std::string_view text = reader.readLineView();
        ++line;
        if (reader.consumed() - consumed - text.size() == 1 && firstLoneEnd == 0) firstLoneEnd = line;
        consumed = reader.consumed();
        if (!codePart && OpensCodePart(text)) codePart = true;
        if (!OldNameRenamer::mayHoldOldName(text)) continue;
        hits.startLine(line, codePart);
        const std::string* renamed = renamer.rename(text);
        if (codePart) AddUnknownNames(renamed ? std::string_view(*renamed) : text, line, scan.warnings);
    }
    // A member with an old name gets CR LF on every line from the run.
    if (firstLoneEnd != 0 && scan.oldNames.empty())
        scan.warnings.push_back({WarningKind::LineEnds, firstLoneEnd, std::string()});
    std::stable_sort(scan.warnings.begin(), scan.warnings.end(),
                     [](const ScanWarning& a, const ScanWarning& b) { return a.line < b.line; });
}

}  // namespace

std::size_t ProjectScan::oldNameCount() const {
    std::size_t count = 0;
    for (const auto& member : members) count += member.oldNames.size();
    return count;
}

std::size_t ProjectScan::warningCount() const {
    std::size_t count = warnings.size();
    for (const auto& member : members) count += member.warnings.size();
    return count;
}

MemberScan ScanMember(const std::string& entry, const std::string& projectFolder) {
    MemberScan scan;
    scan.entry = entry;
    const MemberPath member = MemberPathOf(entry, projectFolder);
    scan.path = member.folder + member.name;
    try {
        // The file layer would cut a name at a NUL and read another file.
        if (entry.find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
        // The run replaces the file a link names, so that one's write bit counts.
        const std::string target = Files().finalTarget(scan.path);
        ReadMember(target, scan);
        if (Files().isReadOnly(target)) scan.state = MemberState::ReadOnly;
    } catch (const RunError& error) {
        const bool missing = error.number() == err::FileNotFound || error.number() == err::PathNotFound;
        scan.state = missing ? MemberState::Missing : MemberState::Unreadable;
        scan.errorNumber = error.number();
        scan.oldNames.clear();
        scan.warnings.clear();
    }
    return scan;
}

ProjectScan ScanProjectFile(const std::string& projectPath) {
    ProjectScan scan;
    scan.projectPath = AbsoluteInternal(projectPath);
    scan.reference = ProjectReferenceState(ReadWholeFile(scan.projectPath));
    if (scan.reference == ReferenceState::AlreadyVersion2)
        scan.warnings.push_back({WarningKind::AlreadyVersion2, 0, std::string()});
    else if (scan.reference != ReferenceState::OldReference)
        scan.warnings.push_back({WarningKind::NoOldReference, 0, std::string()});
    return scan;
}

ProjectScan ScanProject(const std::string& projectPath, const std::vector<std::string>& entries) {
    ProjectScan scan = ScanProjectFile(projectPath);
    const std::string folder = ProjectFolderOf(scan.projectPath);
    scan.members.reserve(entries.size());
    for (const auto& entry : entries) scan.members.push_back(ScanMember(entry, folder));
    return scan;
}

}  // namespace tulvex
