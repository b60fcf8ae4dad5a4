#include "conversion/project_scan.h"

#include <algorithm>
#include <unordered_map>

#include "conversion/convert_file.h"
#include "conversion/member_path.h"
#include "conversion/old_name_renamer.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text.h"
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

// The identifier around [at, end) of `text`: as far as identifier bytes go
// on either side.
std::string_view IdentifierAround(std::string_view text, std::size_t at, std::size_t end) {
    while (at > 0 && IsIdentifierByte(text[at - 1])) --at;
    while (end < text.size() && IsIdentifierByte(text[end])) ++end;
    return text.substr(at, end - at);
}

// Collects what the renamer replaces in one member, as it replaces it. The
// renamer searches each old name in the line as the names before it left it;
// what is reported is taken from the line as it stands in the file, so that
// a quoted text is never half rewritten.
class MemberHits final : public OldNameHits {
public:
    explicit MemberHits(MemberScan& scan) : m_scan(scan) {}

    void startLine(std::int32_t line, bool codePart, std::string_view original) {
        m_line = line;
        m_codePart = codePart;
        m_original = original;
        m_replacements.clear();
        m_passStarts.clear();
        m_entry = OldNames.size();
    }

    void hit(std::size_t entry, std::string_view, std::size_t at) override {
        // A new entry searches the text that the hits of the one before made.
        if (entry != m_entry) {
            m_entry = entry;
            m_passStarts.push_back(m_replacements.size());
        }
        const std::size_t from = originalPosition(at, m_passStarts.size() - 1);
        m_replacements.push_back({at, OldNames[entry].size(), NewNames[entry].size()});

        const std::size_t end = std::min(from + OldNames[entry].size(), m_original.size());
        std::string written(m_original.substr(from, end - from));
        if (!m_codePart) {
            m_scan.warnings.push_back({WarningKind::DesignerPart, m_line, std::move(written)});
            return;
        }
        m_scan.oldNames.push_back({m_line, entry, std::move(written)});
        const std::string_view identifier = IdentifierAround(m_original, from, end);
        if (identifier.size() > end - from)
            m_scan.warnings.push_back({WarningKind::InsideIdentifier, m_line, std::string(identifier)});
    }

    // Where a position of the line as the run writes it lies in the line as
    // it stands in the file.
    std::size_t originalPosition(std::size_t at) const { return originalPosition(at, m_passStarts.size()); }

private:
    struct Replacement {
        std::size_t at;  // in the text the pass searched
        std::size_t oldSize;
        std::size_t newSize;
    };

    // A position in the text that the first `passes` passes made, back in
    // the line as it stands. A new name ends in the letters of the old one,
    // so a position inside it keeps its distance from the end.
    std::size_t originalPosition(std::size_t at, std::size_t passes) const {
        for (std::size_t p = passes; p-- > 0;) {
            std::size_t shift = 0;
            std::size_t floor = 0;
            const std::size_t end = p + 1 < m_passStarts.size() ? m_passStarts[p + 1] : m_replacements.size();
            for (std::size_t i = m_passStarts[p]; i < end; ++i) {
                const Replacement& r = m_replacements[i];
                if (at < r.at + shift) break;
                if (at < r.at + shift + r.newSize) floor = r.at;
                shift += r.newSize - r.oldSize;
            }
            at = at >= floor + shift ? at - shift : floor;
        }
        return at;
    }

    MemberScan& m_scan;
    std::int32_t m_line = 0;
    bool m_codePart = false;
    std::string_view m_original;
    std::size_t m_entry = 0;
    // Every replacement of the line, pass after pass, and where each pass
    // begins: kept from line to line, so that a line costs no allocation.
    std::vector<Replacement> m_replacements;
    std::vector<std::size_t> m_passStarts;
};

// "Tulvex." as a word of its own, before a name the renamer left there: the
// line as the run writes it holds no old name any more, so every such stem
// names something the run does not know. Quoted as the line stands in the file.
void AddUnknownNames(std::string_view written, std::string_view original, const MemberHits& hits, std::int32_t line,
                     std::vector<ScanWarning>& warnings) {
    using old_names::kStem;
    for (std::size_t at = old_names::NextWholeStem(written, 0); at != std::string_view::npos;
         at = old_names::NextWholeStem(written, at + 1)) {
        if (at > 0 && IsIdentifierByte(written[at - 1])) continue;
        std::size_t end = at + kStem.size();
        while (end < written.size() && IsIdentifierByte(written[end])) ++end;
        if (end == at + kStem.size()) continue;
        const std::size_t from = hits.originalPosition(at);
        std::size_t to = std::min(from + kStem.size(), original.size());
        while (to < original.size() && IsIdentifierByte(original[to])) ++to;
        warnings.push_back({WarningKind::UnknownName, line, std::string(original.substr(from, to - from))});
    }
}

void ReadMember(const std::string& target, MemberScan& scan) {
    MemberHits hits(scan);
    OldNameRenamer renamer(&hits);
    LineReader reader(target);
    bool codePart = false;
    std::int32_t line = 0;
    // The first line ending in a lone LF or CR, and the length of the last
    // line's end (0 when it has none; only the last line can lack one).
    std::int32_t firstLoneEnd = 0;
    std::uint64_t lastEnd = 2;
    std::uint64_t consumed = 0;
    while (!reader.atEnd()) {
        const std::string_view text = reader.readLineView();
        ++line;
        lastEnd = reader.consumed() - consumed - text.size();
        if (lastEnd == 1 && firstLoneEnd == 0) firstLoneEnd = line;
        consumed = reader.consumed();
        if (!codePart && OpensCodePart(text)) codePart = true;
        if (!OldNameRenamer::mayHoldOldName(text)) continue;
        hits.startLine(line, codePart, text);
        const std::string* renamed = renamer.rename(text);
        if (codePart) AddUnknownNames(renamed ? std::string_view(*renamed) : text, text, hits, line, scan.warnings);
    }
    // A member with an old name in its code is written anew, every line
    // ending in CR LF; one without is left as it is, lone line ends and all
    // (a last line without an end does VB6 no harm there).
    if (!scan.oldNames.empty()) {
        const std::int32_t firstOtherEnd = firstLoneEnd != 0 ? firstLoneEnd : lastEnd == 0 ? line : 0;
        if (firstOtherEnd != 0) scan.warnings.push_back({WarningKind::LineEndsRewritten, firstOtherEnd, std::string()});
    } else if (firstLoneEnd != 0) {
        scan.warnings.push_back({WarningKind::LineEnds, firstLoneEnd, std::string()});
    }
    std::stable_sort(scan.warnings.begin(), scan.warnings.end(),
                     [](const ScanWarning& a, const ScanWarning& b) { return a.line < b.line; });
}

// The line (from 1) of the first lone LF or CR in `text`; 0 when every line
// ends in CR LF.
std::int32_t FirstLoneLineEnd(std::string_view text) {
    std::int32_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') return line;
        if (text[i] != '\r') continue;
        if (i + 1 == text.size() || text[i + 1] != '\n') return line;
        ++i;
        ++line;
    }
    return 0;
}

}  // namespace

std::size_t ProjectScan::oldNameCount() const {
    std::size_t count = 0;
    for (const auto& member : members)
        if (!member.repeatOf) count += member.oldNames.size();
    return count;
}

std::size_t ProjectScan::warningCount() const {
    std::size_t count = warnings.size();
    for (const auto& member : members)
        if (!member.repeatOf) count += member.warnings.size();
    return count;
}

namespace {

// A member as ScanMember looks at it, with the file that a link among its
// names leads to (empty when it could not be looked at).
MemberScan ScanMemberAt(const std::string& entry, const std::string& projectFolder, std::string& target) {
    MemberScan scan;
    scan.entry = entry;
    const MemberPath member = MemberPathOf(entry, projectFolder);
    scan.path = member.folder + member.name;
    target.clear();
    try {
        // The file layer would cut a name at a NUL and read another file.
        if (entry.find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
        // The run replaces the file a link names, so that one's write bit counts.
        target = Files().finalTarget(scan.path);
        ReadMember(target, scan);
        if (Files().isReadOnly(target)) scan.state = MemberState::ReadOnly;
    } catch (const RunError& error) {
        const bool missing = error.number() == err::FileNotFound || error.number() == err::PathNotFound;
        scan.state = missing ? MemberState::Missing : MemberState::Unreadable;
        scan.errorNumber = error.number();
        scan.oldNames.clear();
        scan.warnings.clear();
        target.clear();
    }
    return scan;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    try {
        return Files().identity(path);
    } catch (const RunError&) {
        return std::nullopt;
    }
}

}  // namespace

MemberScan ScanMember(const std::string& entry, const std::string& projectFolder) {
    std::string target;
    return ScanMemberAt(entry, projectFolder, target);
}

ProjectScan ScanProjectFile(const std::string& projectPath) {
    ProjectScan scan;
    scan.projectPath = AbsoluteInternal(projectPath);
    const std::string text = ReadWholeFile(scan.projectPath);
    scan.reference = ProjectReferenceState(text);
    // With the old reference the run writes the project file anew, each line
    // ending in CR LF.
    if (scan.reference == ReferenceState::AlreadyVersion2)
        scan.warnings.push_back({WarningKind::AlreadyVersion2, 0, std::string()});
    else if (scan.reference != ReferenceState::OldReference)
        scan.warnings.push_back({WarningKind::NoOldReference, 0, std::string()});
    else if (const std::int32_t line = FirstLoneLineEnd(text); line != 0)
        scan.warnings.push_back({WarningKind::LineEndsRewritten, line, std::string()});
    return scan;
}

ProjectScan ScanProject(const std::string& projectPath, const std::vector<std::string>& entries) {
    return ScanProject(projectPath, entries, {}, {});
}

ProjectScan ScanProject(const std::string& projectPath, const std::vector<std::string>& entries,
                        const std::function<void(const ProjectScan&)>& head,
                        const std::function<void(const MemberScan&)>& found) {
    ProjectScan scan = ScanProjectFile(projectPath);
    if (head) head(scan);
    const std::string folder = ProjectFolderOf(scan.projectPath);
    scan.members.reserve(entries.size());
    // A file named twice is found by its path, or by the name of the file
    // its entry leads to (letter case aside) and then its identity: only
    // entries whose names meet are asked for it, so that the many members
    // of a project cost no look more.
    std::unordered_map<std::string, std::size_t> byPath;
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    std::vector<std::optional<std::optional<FileIdentity>>> identities(entries.size());
    std::vector<std::string> targets(entries.size());
    const auto identityOf = [&](std::size_t i) -> const std::optional<FileIdentity>& {
        if (!identities[i]) identities[i] = IdentityOf(targets[i]);
        return *identities[i];
    };
    for (const auto& entry : entries) {
        const std::size_t index = scan.members.size();
        MemberScan member = ScanMemberAt(entry, folder, targets[index]);
        if (const auto at = byPath.find(member.path); at != byPath.end()) member.repeatOf = at->second;
        if (!member.repeatOf && member.found()) {
            std::vector<std::size_t>& sameName = byName[FoldedName(NameOf(targets[index]))];
            for (const std::size_t earlier : sameName) {
                if (identityOf(index) && identityOf(index) == identityOf(earlier)) {
                    member.repeatOf = earlier;
                    break;
                }
            }
            if (!member.repeatOf) sameName.push_back(index);
        }
        byPath.emplace(member.path, index);
        if (found) {
            found(member);
            member.oldNames = {};
            member.warnings = {};
        }
        scan.members.push_back(std::move(member));
    }
    return scan;
}

}  // namespace tulvex
