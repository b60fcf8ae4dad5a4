// What a restore would do, found before anything changes: the record is
// checked against the project file, each file's lines are followed back to
// the original that counts, and the project file's form is chosen from what
// every member it lists will hold afterwards.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "conversion/restore_run.h"
#include "conversion/run_record.h"
#include "conversion/run_steps.h"
#include "platform/byte_scan.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "project/project_reader.h"
#include "project/project_reference.h"

namespace tulvex {

namespace {

std::string Shown(const std::string& path, const std::string& projectFolder) {
    return !projectFolder.empty() && path.starts_with(projectFolder) ? path.substr(projectFolder.size()) : path;
}

// ---------------------------------------------------------------------------
// Paths as a restore compares them.

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A path's steps with "." dropped and ".." taken back, letter case folded: texts
// that name one file on Windows, and (through the lookup ignoring case) on
// POSIX, give one key. A "/" separates too: on POSIX one decoded from a
// record's "%2F" is a separator to the system. Above a root ".." stays where
// it is, as the system keeps it there; a relative path keeps its leading
// "..", so it never matches an absolute one.
std::string PathKey(std::string_view path) {
    std::string key;
    std::size_t rootSteps = 0;  // steps that ".." never takes back
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        key = "\\\\";
        rootSteps = 2;  // server and share
    } else if (!path.empty() && IsSeparator(path[0])) {
        key = "\\";
    } else if (path.size() >= 2 && path[1] == ':') {
        rootSteps = 1;  // the drive
    }
    const bool rooted = !key.empty() || rootSteps > 0;
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string_view step = path.substr(start, end - start);
        if (step == "..") {
            if (steps.size() > rootSteps && steps.back() != "..")
                steps.pop_back();
            else if (!rooted)
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) key += '\\';
        key += steps[i];
    }
    return FoldedName(key);
}

// A name a copy may have: one step, nothing the system would read as a
// separator, a stream or the folder itself.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && !IsAbsoluteEntry(name);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    try {
        return Files().identity(path);
    } catch (const RunError&) {
        return std::nullopt;
    }
}

// The key of what a link finally names; empty when it cannot be found out.
std::string TargetKey(const std::string& path) {
    try {
        return PathKey(Files().finalTarget(path));
    } catch (const RunError&) {
        return {};
    }
}

// The part of a path up to its last separator of either kind.
std::string FolderPart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

constexpr int kProjectFile = -1;
constexpr int kNoFile = -2;

// The files the project file lists, each once, found as a run finds them
// (MemberPathOf), with the backup folders of every entry naming it.
class ListedFiles {
public:
    struct File {
        std::string entry;  // the first entry naming it
        std::string path;
        std::vector<std::string> backupFolders;
    };

    ListedFiles(const std::string& projectPath, const std::string& projectFolder,
                const std::vector<std::string>& entries)
        : m_projectPath(projectPath), m_projectFolder(projectFolder), m_backupRoot(BackupRootOf(projectFolder)) {
        m_byKey.emplace(PathKey(projectPath), kProjectFile);
        m_folderKeys.insert(PathKey(FolderPart(projectPath)));
        m_copyKeys.emplace(PathKey(m_backupRoot + NameOf(projectPath)), kProjectFile);
        for (const auto& entry : entries) {
            // The run refuses such an entry: it names no file a run changed.
            if (entry.find('\0') != std::string::npos) continue;
            const MemberPath member = MemberPathOf(entry, projectFolder);
            const std::string backupFolder = member.backupFolder(m_backupRoot);
            const auto [at, added] = m_byKey.emplace(PathKey(member.file()), static_cast<int>(m_files.size()));
            m_copyKeys.emplace(PathKey(backupFolder + member.name), at->second);
            if (added) {
                m_folderKeys.insert(PathKey(member.folder));
                m_files.push_back({entry, member.file(), {backupFolder}});
                m_entryIndex.emplace(entry, at->second);
            } else if (at->second != kProjectFile) {
                m_files[static_cast<std::size_t>(at->second)].backupFolders.push_back(backupFolder);
                m_entryIndex.emplace(entry, at->second);
            }
        }
    }

    const std::string& projectPath() const { return m_projectPath; }
    const std::string& backupRoot() const { return m_backupRoot; }
    std::size_t size() const { return m_files.size(); }
    const File& operator[](int index) const { return m_files[static_cast<std::size_t>(index)]; }

    // The file `path` names: a listed file's index, kProjectFile or kNoFile.
    // By the path's key first; then, for another name in the folder of the
    // project file or of a listed file (a link to it, as a run through a
    // link of another name records it), by the system's identity and by what
    // links name. A path anywhere else is not even looked at: it may name a
    // network share or a device.
    int find(const std::string& path) {
        if (const auto at = m_byKey.find(PathKey(path)); at != m_byKey.end()) return at->second;
        if (!m_folderKeys.contains(PathKey(FolderPart(path)))) return kNoFile;
        if (const auto id = IdentityOf(path)) {
            const auto& byIdentity = identities();
            if (const auto at = byIdentity.find(*id); at != byIdentity.end()) return at->second;
        }
        const std::string target = TargetKey(path);
        if (target.empty()) return kNoFile;
        const auto& byTarget = targets();
        const auto at = byTarget.find(target);
        return at == byTarget.end() ? kNoFile : at->second;
    }
    // Only by the key: whether the text names a listed file or the project file.
    bool namesListedFile(const std::string& path) const { return m_byKey.contains(PathKey(path)); }
    // The file whose copy a run keeps under `path` (by its own name),
    // kNoFile for a name no run gives a copy of a listed file.
    int copyOwner(const std::string& path) const {
        const auto at = m_copyKeys.find(PathKey(path));
        return at == m_copyKeys.end() ? kNoFile : at->second;
    }

    // The listed file that an entry of the project file names.
    int indexOfEntry(const std::string& entry) {
        if (const auto at = m_entryIndex.find(entry); at != m_entryIndex.end()) return at->second;
        return entry.find('\0') != std::string::npos ? kNoFile : find(MemberPathOf(entry, m_projectFolder).file());
    }

    // One index for every listed file that is one file on the disk (two
    // entries of different texts reaching one file through a link): the
    // first index asked for with that identity.
    int sameFileAs(int index) {
        const auto id = identityOfListed(index);
        if (!id) return index;
        return m_firstWithIdentity.emplace(*id, index).first->second;
    }
    std::optional<FileIdentity> identityOfListed(int index) {
        const auto known = m_identities.find(index);
        if (known != m_identities.end()) return known->second;
        return m_identities.emplace(index, IdentityOf(m_files[static_cast<std::size_t>(index)].path)).first->second;
    }

private:
    const std::unordered_map<FileIdentity, int, FileIdentityHash>& identities() {
        if (!m_byIdentity) {
            m_byIdentity.emplace();
            if (const auto id = IdentityOf(m_projectPath)) m_byIdentity->emplace(*id, kProjectFile);
            for (std::size_t i = 0; i < m_files.size(); ++i)
                if (const auto id = identityOfListed(static_cast<int>(i)))
                    m_byIdentity->emplace(*id, static_cast<int>(i));
        }
        return *m_byIdentity;
    }
    const std::unordered_map<std::string, int>& targets() {
        if (!m_byTarget) {
            m_byTarget.emplace();
            if (const std::string key = TargetKey(m_projectPath); !key.empty()) m_byTarget->emplace(key, kProjectFile);
            for (std::size_t i = 0; i < m_files.size(); ++i)
                if (const std::string key = TargetKey(m_files[i].path); !key.empty())
                    m_byTarget->emplace(key, static_cast<int>(i));
        }
        return *m_byTarget;
    }

    std::string m_projectPath;
    std::string m_projectFolder;
    std::string m_backupRoot;
    std::vector<File> m_files;
    std::unordered_map<std::string, int> m_byKey;
    std::set<std::string> m_folderKeys;               // of the project file and the listed files
    std::unordered_map<std::string, int> m_copyKeys;  // where a run keeps each one's copy
    std::unordered_map<std::string, int> m_entryIndex;
    std::optional<std::unordered_map<FileIdentity, int, FileIdentityHash>> m_byIdentity;
    std::optional<std::unordered_map<std::string, int>> m_byTarget;
    std::unordered_map<int, std::optional<FileIdentity>> m_identities;  // asked for so far
    std::unordered_map<FileIdentity, int, FileIdentityHash> m_firstWithIdentity;
};

// A line of the record in the terms of the project file: which file it is,
// and the paths the restore uses (built from the project file's entries; of
// the record's own texts only the copy's name is taken).
struct MappedLine {
    int file = kNoFile;
    std::string path;
    std::string copy;
};

std::optional<RefusedLine> MapLine(const RecordedFile& line, ListedFiles& listed, const std::string& projectFolder,
                                   MappedLine& mapped) {
    auto refuse = [&](RefusedLine::Reason reason, const std::string& path) {
        return RefusedLine{reason, line.lineNumber, Shown(path, projectFolder)};
    };
    const bool project = line.kind == RecordedFile::Kind::Project;
    const int file = line.path.find('\0') != std::string::npos ? kNoFile : listed.find(line.path);
    if (project && file != kProjectFile) return refuse(RefusedLine::Reason::NotTheProjectFile, line.path);
    if (!project && file == kProjectFile) return refuse(RefusedLine::Reason::ProjectFileAsMember, line.path);
    if (file == kNoFile) return refuse(RefusedLine::Reason::NotInProject, line.path);
    mapped.file = file;
    mapped.path = project ? listed.projectPath() : listed[file].path;
    if (line.copy.empty()) return std::nullopt;

    // The copy: directly in the file's own backup folder (any of them, for a
    // file listed by several entries), under a name of one step, as a run
    // writes it (either separator ends the folder: to the system both are
    // one). Its folder is compared by key only, never looked up.
    const std::string folder = FolderPart(line.copy);
    const std::string name = line.copy.substr(folder.size());
    if (line.copy.find('\0') != std::string::npos || !IsPlainName(name))
        return refuse(RefusedLine::Reason::CopyOutsideBackup, line.copy);
    const std::vector<std::string> rootOnly = {listed.backupRoot()};
    const auto& folders = project ? rootOnly : listed[file].backupFolders;
    const std::string folderKey = PathKey(folder);
    const auto match = std::find_if(folders.begin(), folders.end(), [&](const std::string& backupFolder) {
        return PathKey(backupFolder) == folderKey;
    });
    if (match == folders.end()) return refuse(RefusedLine::Reason::CopyOutsideBackup, line.copy);
    mapped.copy = *match + name;
    if (RunRecord::IsRecordName(name) || listed.namesListedFile(mapped.copy))
        return refuse(RefusedLine::Reason::CopyIsNoCopy, line.copy);
    // Any other name in the folder may be this file's copy (a later run
    // keeps its own under a new one), but not the name under which a run
    // keeps another file's copy.
    const int owner = listed.copyOwner(mapped.copy);
    if (owner != kNoFile && owner != file) return refuse(RefusedLine::Reason::CopyOfAnotherFile, line.copy);
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Reading files: block by block, never a whole member in memory.

// Whether a member's code uses one of the new names, found as the rewriter
// finds the old ones: in the code part (from the line that opens it on), in
// any ASCII letter case, also inside longer words, from a character's first
// byte on. A comment (from an apostrophe outside a string to the line's end)
// does not count; a string does, as the rewriter renames there too. Fed
// block by block, so that a member's size costs no memory.
//
// Most lines hold no "tulvex2." at all: in the code part a block's whole
// lines are looked at byte by byte only where a dot follows that stem, as
// the rewriter finds its stems; the line that runs on into the next block
// and the one continued from the last are followed byte by byte.
class NewNameScan {
public:
    explicit NewNameScan(const CodePage& page) : m_page(page) {}

    void feed(const char* data, std::size_t size) {
        const char* p = data;
        const char* const end = data + size;
        while (p != end && !m_found) {
            if (!m_codePart) {
                p = designerPart(p, end);
                continue;
            }
            // The line continued from the last block, to its end.
            while (p != end && !IsLineEnd(*p) && !m_found) step(static_cast<unsigned char>(*p++));
            if (p == end || m_found) return;
            // The last line end of the block: the lines before it are whole.
            const char* last = end - 1;
            while (!IsLineEnd(*last)) --last;
            wholeLines(p, last + 1);
            if (m_found) return;
            for (p = last; p != end && !m_found; ++p) step(static_cast<unsigned char>(*p));
        }
    }
    bool found() const { return m_found; }

private:
    static constexpr std::string_view kStem = "tulvex2.";
    static constexpr std::string_view kRests[] = {"popup", "init", "version", "tulvexmenustyle"};
    static constexpr std::size_t kNotAtLineStart = std::string_view::npos;

    static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

    // Before the code part only a line opening it matters: each line is
    // looked at from its start until it differs from the marker.
    const char* designerPart(const char* p, const char* end) {
        while (p != end && !m_codePart) {
            if (IsLineEnd(*p)) {
                m_marker = 0;
                ++p;
                continue;
            }
            if (m_marker == kNotAtLineStart) {
                p = FindLineEnd(p, end);
                continue;
            }
            if (*p != kCodePartMarker[m_marker]) {
                m_marker = kNotAtLineStart;
                continue;
            }
            ++p;
            if (++m_marker == kCodePartMarker.size()) {
                m_codePart = true;
                newLine();
            }
        }
        return p;
    }

    // [begin, end) begins and ends with a line end: only a line holding a
    // stem before a dot is followed byte by byte, from its start.
    void wholeLines(const char* begin, const char* end) {
        constexpr std::size_t beforeDot = kStem.size() - 1;
        const char* from = begin;
        for (const char* dot = FindByte(from, end, '.'); dot != end; dot = FindByte(dot + 1, end, '.')) {
            if (dot - begin < static_cast<std::ptrdiff_t>(beforeDot)) continue;
            bool stem = true;
            for (std::size_t i = 0; i < beforeDot && stem; ++i) stem = LowerAscii(dot[i - beforeDot]) == kStem[i];
            if (!stem) continue;
            const char* lineStart = dot;
            while (!IsLineEnd(lineStart[-1])) --lineStart;
            newLine();
            const char* p = lineStart;
            for (; !IsLineEnd(*p) && !m_found; ++p) step(static_cast<unsigned char>(*p));
            if (m_found) return;
            dot = p;
        }
        newLine();
    }

    void newLine() {
        m_inString = m_inComment = m_trail = false;
        restart();
    }

    void step(unsigned char byte) {
        if (byte == '\r' || byte == '\n') {
            newLine();
            return;
        }
        if (m_inComment) return;
        if (m_trail) {
            // The second byte of a double-byte character begins nothing.
            m_trail = false;
            restart();
            return;
        }
        if (m_page.doubleByte() && m_page.isLeadByte(byte)) {
            m_trail = true;
            restart();
            return;
        }
        if (byte == '"') {
            m_inString = !m_inString;
        } else if (byte == '\'' && !m_inString) {
            m_inComment = true;
            return;
        }
        match(LowerAscii(static_cast<char>(byte)));
    }

    void restart() {
        m_stem = 0;
        m_rest.clear();
        m_inRest = false;
    }

    void match(char c) {
        // After a whole stem, the rest of a name; the stem is looked for
        // meanwhile as well, as a rest may begin like it ("tulvexmenustyle").
        if (m_inRest) {
            m_rest += c;
            bool prefix = false;
            for (const std::string_view rest : kRests) {
                if (rest == m_rest) {
                    m_found = true;
                    return;
                }
                prefix = prefix || rest.starts_with(m_rest);
            }
            if (!prefix) {
                m_inRest = false;
                m_rest.clear();
            }
        }
        // No step of the stem repeats its beginning, so a mismatch starts over.
        if (c == kStem[m_stem]) {
            if (++m_stem == kStem.size()) {
                m_stem = 0;
                m_inRest = true;
                m_rest.clear();
            }
        } else {
            m_stem = c == kStem[0] ? 1 : 0;
        }
    }

    const CodePage& m_page;
    bool m_found = false;
    bool m_codePart = false;
    std::size_t m_marker = 0;
    bool m_inString = false;
    bool m_inComment = false;
    bool m_trail = false;
    std::size_t m_stem = 0;
    bool m_inRest = false;
    std::string m_rest;
};

struct FileContent {
    std::string hash;
    bool newNames = false;
};

// The file's SHA-256 and, with `scan`, whether its code uses the new names.
FileContent ReadContent(const std::string& path, bool scan) {
    const auto file = Files().openRead(path);
    Sha256 hash;
    std::optional<NewNameScan> names;
    if (scan) names.emplace(RunCodePage());
    FileBlock block;
    while (const std::size_t n = file->read(block.data(), FileBlock::kSize)) {
        hash.update(block.data(), n);
        if (names) names->feed(block.data(), n);
    }
    return {hash.hexDigest(), names && names->found()};
}

std::string HashOfFile(const std::string& path) { return ReadContent(path, false).hash; }

bool UsesNewNames(const std::string& path) {
    const auto file = Files().openRead(path);
    NewNameScan names(RunCodePage());
    FileBlock block;
    while (!names.found()) {
        const std::size_t n = file->read(block.data(), FileBlock::kSize);
        if (n == 0) break;
        names.feed(block.data(), n);
    }
    return names.found();
}

// The SHA-256 of what a run writes in place of the member `path` (the
// member's own when it would leave it as it is), made line by line.
std::string ConvertedHashOf(const std::string& path) {
    LineReader reader(path);
    Sha256 own;
    reader.hashInto(&own);
    MemberLineRewriter rewriter;
    Sha256 converted;
    bool changed = false;
    while (!reader.atEnd()) {
        const std::string_view line = reader.readLineView();
        const std::string* renamed = rewriter.rewrite(line);
        changed = changed || renamed;
        const std::string_view text = renamed ? std::string_view(*renamed) : line;
        converted.update(text.data(), text.size());
        converted.update("\r\n", 2);
    }
    return changed ? converted.hexDigest() : own.hexDigest();
}

// Whether each backup folder a copy was looked for in is a folder of its
// own, not a link: asked once a folder, as many copies share one.
class BackupFolders {
public:
    bool ownFolder(const std::string& folder) {
        const auto [at, added] = m_own.emplace(folder, false);
        if (added) {
            const std::string bare = folder.substr(0, folder.size() - 1);
            try {
                at->second = Files().finalTarget(bare) == bare;
            } catch (const RunError&) {
                at->second = false;
            }
        }
        return at->second;
    }

private:
    std::map<std::string, bool> m_own;
};

// A copy a restore may take is an ordinary file under its own name in a
// backup folder that is a folder of its own: a link may name anything, also
// a file outside the project, and a pipe or a folder is never read. Its hash
// is checked against the record besides.
bool IsOrdinaryCopy(const std::string& copy, BackupFolders& folders) {
    try {
        return !copy.empty() && Files().isFile(copy) && Files().finalTarget(copy) == copy &&
               folders.ownFolder(FolderOf(copy));
    } catch (const RunError&) {
        return false;
    }
}

// Only ordinary files are read or replaced: a pipe or a folder under the
// file's name is refused as a run refuses it.
bool StillThere(const std::string& path) {
    if (FileExists(path)) return true;
    if (IsFolderOrDevice(path)) RaiseError(err::PathFileAccess);
    return false;
}

// ---------------------------------------------------------------------------
// The lines of one file, and what they say.

// A line's copy, for either kind of file.
struct CopyState {
    // A planned line whose copy was never made: the run did not get to
    // change the file (a copy is always whole before its file changes).
    bool neverMade = false;
    // The copy is an ordinary file holding the original (as recorded, or,
    // for a line the run only planned, whatever it holds).
    bool usable = false;
    std::string hash = {};
    bool newNames = false;  // (members) its code uses the new names
};

bool Planned(const RecordedFile& line) { return line.state == RecordedFile::State::Planned; }

CopyState AssessCopy(const RecordedFile& line, const std::string& copy, bool scan, BackupFolders& folders) {
    CopyState state;
    if (copy.empty()) return state;
    if (Planned(line) && !FileExists(copy) && Files().entryKind(copy, Links::Kept) == EntryKind::Missing) {
        state.neverMade = true;
        return state;
    }
    if (!IsOrdinaryCopy(copy, folders)) return state;
    const FileContent content = ReadContent(copy, scan);
    if (Planned(line) || content.hash == line.originalHash) {
        state.usable = true;
        state.hash = content.hash;
        state.newNames = content.newNames;
    }
    return state;
}

// What the file was before the line's run: as recorded, or for a planned
// line what its copy holds.
std::string OriginalOf(const RecordedFile& line, const CopyState& copy) {
    return Planned(line) ? copy.hash : line.originalHash;
}

// What the line's run may have left: as recorded, or for a planned line what
// the run makes of its copy (a member's one content; a project file's two
// forms, with the new reference alone or beside the old one).
std::vector<std::string> ConvertedOf(const RecordedFile& line, const std::string& copy, const CopyState& state) {
    if (!Planned(line))
        return line.convertedHash.empty() ? std::vector<std::string>{} : std::vector{line.convertedHash};
    if (!state.usable) return {};
    if (line.kind == RecordedFile::Kind::Member) return {ConvertedHashOf(copy)};
    // A project file is small: its texts are made in memory.
    const std::string text = ReadWholeFile(copy);
    return {Sha256Hex(UpdatedProjectText(text, false).value_or(text)),
            Sha256Hex(UpdatedProjectText(text, true).value_or(text))};
}

// The lines of one file (newest first) that a restore settles together: the
// newest line of a run that got to the file, then each older line whose
// result is exactly what the line before it started from. Lines of runs that
// never got to the file are settled apart; an older line that does not
// follow on (the file was edited in between) ends the chain and stays.
struct Chain {
    std::vector<std::size_t> lines;
    std::vector<CopyState> copies;
    std::vector<std::size_t> neverMade;
};

Chain ChainOf(const std::vector<std::size_t>& group, const RunRecord& record, const std::vector<MappedLine>& mapped,
              bool scan, BackupFolders& folders) {
    Chain chain;
    const auto& lines = record.files();
    for (const std::size_t index : group) {
        const RecordedFile& line = lines[index];
        CopyState copy = AssessCopy(line, mapped[index].copy, scan, folders);
        if (copy.neverMade) {
            chain.neverMade.push_back(index);
            continue;
        }
        if (!chain.lines.empty()) {
            const std::string startedFrom = OriginalOf(lines[chain.lines.back()], chain.copies.back());
            const auto left = ConvertedOf(line, mapped[index].copy, copy);
            if (startedFrom.empty() || std::find(left.begin(), left.end(), startedFrom) == left.end()) break;
        }
        chain.lines.push_back(index);
        chain.copies.push_back(std::move(copy));
    }
    return chain;
}

// What a file is now, against what its chain of lines says.
enum class Now { Original, Converted, Edited, Missing };

class Planner {
public:
    Planner(RestorePlan& plan, const std::string& projectPath, const std::string& projectFolder,
            const std::vector<std::string>& entries)
        : m_plan(plan), m_projectFolder(projectFolder), m_listed(projectPath, projectFolder, entries) {}

    // False when a line is refused (the plan says which).
    bool mapLines() {
        const auto& lines = m_plan.record.files();
        m_mapped.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].active()) continue;
            if (auto refused = MapLine(lines[i], m_listed, m_projectFolder, m_mapped[i])) {
                m_plan.refused = std::move(refused);
                return false;
            }
        }
        return true;
    }

    void chooseEntries(const std::vector<std::string>& onlyEntries) {
        m_onlySome = !onlyEntries.empty();
        for (const auto& entry : onlyEntries) {
            const int index = m_listed.indexOfEntry(entry);
            if (index >= 0) m_chosen.insert(m_listed.sameFileAs(index));
        }
    }

    void planMembers(bool force) {
        const auto& lines = m_plan.record.files();
        for (const auto& [file, group] : groups(RecordedFile::Kind::Member)) {
            const Chain chain = ChainOf(group, m_plan.record, m_mapped, true, m_backupFolders);
            settle(chain.neverMade);
            if (chain.lines.empty()) continue;
            const RecordedFile& newest = lines[chain.lines.front()];
            const CopyState& copy = chain.copies.back();
            const std::string& path = m_mapped[chain.lines.front()].path;
            const std::string original = OriginalOf(lines[chain.lines.back()], copy);
            const auto converted = ConvertedOf(newest, m_mapped[chain.lines.front()].copy, chain.copies.front());

            Now now = Now::Missing;
            std::string current;
            if (StillThere(path)) {
                current = HashOfFile(path);
                now = !original.empty() && current == original                                    ? Now::Original
                      : std::find(converted.begin(), converted.end(), current) != converted.end() ? Now::Converted
                                                                                                  : Now::Edited;
            }
            if (now == Now::Original) {
                settle(chain.lines);
                // The copy holds the same bytes, and was read already.
                if (copy.usable && copy.hash == current) m_after[file] = copy.newNames;
                continue;
            }
            if (m_onlySome && !m_chosen.contains(file)) {
                m_membersStayNew = m_membersStayNew || now != Now::Missing;
                continue;
            }
            RestoreFile restore{m_listed[file].entry, path, m_mapped[chain.lines.back()].copy};
            restore.lines = chain.lines;
            restore.copyHash = copy.hash;
            restore.missing = now == Now::Missing;
            restore.edited = now != Now::Converted;
            if (!copy.usable)
                restore.blocked = lines[chain.lines.back()].copy.empty() ? RestoreFile::Blocked::NoCopy
                                                                         : RestoreFile::Blocked::CopyUnusable;
            if (restore.writable(force))
                m_after[file] = copy.newNames;
            else if (!restore.missing)
                m_membersStayNew = true;
            m_plan.files.push_back(std::move(restore));
        }
    }

    // The project file gets back its copy, or the update of its copy that
    // keeps the old reference beside the new one while members still use it.
    void planProjectFile() {
        const auto projectGroups = groups(RecordedFile::Kind::Project);
        if (projectGroups.empty()) return lookAtUntouchedProjectFile();
        const auto& lines = m_plan.record.files();
        const Chain chain = ChainOf(projectGroups.front().second, m_plan.record, m_mapped, false, m_backupFolders);
        settle(chain.neverMade);
        if (chain.lines.empty()) return lookAtUntouchedProjectFile();
        const RecordedFile& newest = lines[chain.lines.front()];
        const RecordedFile& oldest = lines[chain.lines.back()];
        const CopyState& copy = chain.copies.back();
        const std::string& path = m_listed.projectPath();

        RestoreFile project{NameOf(path), path, m_mapped[chain.lines.back()].copy};
        project.project = true;
        project.lines = chain.lines;
        project.copyHash = copy.hash;
        const std::string original = OriginalOf(oldest, copy);
        std::vector<std::string> ours = ConvertedOf(newest, m_mapped[chain.lines.front()].copy, chain.copies.front());
        if (copy.usable) {
            // A project file is small: its texts are made in memory.
            const std::string copyText = ReadWholeFile(project.copy);
            const std::string both = UpdatedProjectText(copyText, false).value_or(copyText);
            ours.push_back(Sha256Hex(both));
            ours.push_back(Sha256Hex(UpdatedProjectText(copyText, true).value_or(copyText)));
            // Back to the old library alone only while no member the project
            // file lists uses the new names afterwards, recorded or not.
            if (!m_membersStayNew && ProjectReferenceState(copyText) == ReferenceState::OldReference) {
                lookForNewNames();
                if (!m_plan.stillNew.empty()) {
                    m_membersStayNew = true;
                    m_plan.projectKeepsBoth = true;
                }
            }
            project.content = m_membersStayNew ? both : copyText;
            // The original too is a state a restore may have to give both
            // references: nothing of the user's is lost by it.
            if (m_membersStayNew) ours.push_back(original);
        } else {
            project.blocked = oldest.copy.empty() ? RestoreFile::Blocked::NoCopy : RestoreFile::Blocked::CopyUnusable;
        }
        if (!StillThere(path)) {
            project.missing = true;
            project.edited = true;
            m_plan.files.push_back(std::move(project));
            return;
        }
        const std::string current = HashOfFile(path);
        if (!m_membersStayNew && !original.empty() && current == original) {
            settle(chain.lines);
            if (!m_looked) lookAtUntouchedProjectFile();
            return;
        }
        if (copy.usable && current == Sha256Hex(project.content)) return;  // both references already
        project.edited = std::find(ours.begin(), ours.end(), current) == ours.end();
        m_plan.files.push_back(std::move(project));
    }

private:
    // The active lines of each file of the kind, newest first; the files in
    // the order their newest lines were written.
    std::vector<std::pair<int, std::vector<std::size_t>>> groups(RecordedFile::Kind kind) {
        const auto& lines = m_plan.record.files();
        std::vector<std::pair<int, std::vector<std::size_t>>> found;
        std::map<int, std::size_t> byFile;
        for (std::size_t i = lines.size(); i-- > 0;) {
            if (!lines[i].active() || lines[i].kind != kind) continue;
            const int file = kind == RecordedFile::Kind::Project ? kProjectFile : m_listed.sameFileAs(m_mapped[i].file);
            const auto [at, added] = byFile.emplace(file, found.size());
            if (added) found.push_back({file, {}});
            found[at->second].second.push_back(i);
        }
        std::reverse(found.begin(), found.end());
        return found;
    }

    void settle(const std::vector<std::size_t>& indices) {
        m_plan.settled.insert(m_plan.settled.end(), indices.begin(), indices.end());
    }

    // Every file the project file lists, as it will be after the restore:
    // the copy for a file written back (looked at while it was hashed),
    // otherwise the file itself.
    void lookForNewNames() {
        m_looked = true;
        // Another entry's spelling of a file found out already (through a
        // link, say) is that file: made only when one is not found by index.
        std::optional<std::unordered_map<FileIdentity, bool, FileIdentityHash>> byIdentity;
        auto knownByIdentity = [&](int file) -> std::optional<bool> {
            if (!byIdentity) {
                byIdentity.emplace();
                for (const auto& [known, uses] : m_after)
                    if (const auto id = m_listed.identityOfListed(known)) byIdentity->emplace(*id, uses);
            }
            const auto id = m_listed.identityOfListed(file);
            if (!id || !byIdentity->contains(*id)) return std::nullopt;
            return byIdentity->at(*id);
        };
        for (std::size_t i = 0; i < m_listed.size(); ++i) {
            const int file = static_cast<int>(i);
            std::optional<bool> uses;
            if (const auto at = m_after.find(file); at != m_after.end()) {
                uses = at->second;
            } else if (const auto known = knownByIdentity(file)) {
                uses = known;
            } else {
                const std::string& path = m_listed[file].path;
                // A missing member, or a folder or pipe under its name, has no code.
                uses = FileExists(path) && UsesNewNames(path);
            }
            if (*uses) m_plan.stillNew.push_back(m_listed[file].entry);
        }
    }

    // No recorded line of the project file is left to follow: it stays as
    // it is, and while it names the old library alone, the members still
    // using the new names are named.
    void lookAtUntouchedProjectFile() {
        const std::string& path = m_listed.projectPath();
        if (!FileExists(path)) return;
        if (ProjectReferenceState(ReadWholeFile(path)) != ReferenceState::OldReference) return;
        lookForNewNames();
    }

    RestorePlan& m_plan;
    std::string m_projectFolder;
    ListedFiles m_listed;
    std::vector<MappedLine> m_mapped;
    BackupFolders m_backupFolders;
    bool m_onlySome = false;
    std::set<int> m_chosen;
    // Whether the project file must keep naming the new library afterwards:
    // while a member the record names as converted stays so.
    bool m_membersStayNew = false;
    // Whether a listed file's code uses the new names after the restore,
    // where that was found out on the way.
    std::map<int, bool> m_after;
    bool m_looked = false;
};

// Without a record: whether any backup copy (of the project file or of a
// member) differs from its file, so that a restore would have had to guess.
bool CopiesDifferFromFiles(const std::string& projectPath, const std::string& projectFolder,
                           const std::vector<std::string>& entries) {
    const std::string backupRoot = BackupRootOf(projectFolder);
    auto differs = [](const std::string& file, const std::string& copy) {
        try {
            return FileExists(copy) && (!FileExists(file) || !SameContent(file, copy));
        } catch (const RunError&) {
            return true;
        }
    };
    if (differs(projectPath, backupRoot + NameOf(projectPath))) return true;
    for (const auto& entry : entries) {
        if (entry.find('\0') != std::string::npos) continue;
        const MemberPath member = MemberPathOf(entry, projectFolder);
        if (differs(member.file(), member.backupFolder(backupRoot) + member.name)) return true;
    }
    return false;
}

}  // namespace

int RestorePlan::restorableCount() const {
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const auto& f) { return !f.project && f.writable(false); }));
}

int RestorePlan::writableFileCount() const {
    const RestoreFile* project = projectFile();
    return restorableCount() + (project && project->writable(false) ? 1 : 0);
}

int RestorePlan::editedCount() const {
    return static_cast<int>(std::count_if(
        files.begin(), files.end(), [](const auto& f) { return f.edited && f.blocked == RestoreFile::Blocked::No; }));
}

const RestoreFile* RestorePlan::projectFile() const {
    for (const auto& file : files)
        if (file.project) return &file;
    return nullptr;
}

RestorePlan PlanRestore(const std::string& projectPath, const std::string& projectFolder,
                        const std::vector<std::string>& entries, const std::vector<std::string>& onlyEntries,
                        bool force) {
    RestorePlan plan;
    plan.recordPath = RunRecord::PathFor(projectPath, projectFolder);
    plan.record = RunRecord::Load(plan.recordPath, projectFolder);
    if (!plan.record.existed()) {
        plan.recordMissing = CopiesDifferFromFiles(projectPath, projectFolder, entries);
        return plan;
    }
    // The whole record is checked before any of its lines is followed.
    Planner planner(plan, projectPath, projectFolder, entries);
    if (!planner.mapLines()) return plan;
    planner.chooseEntries(onlyEntries);
    planner.planMembers(force);
    planner.planProjectFile();
    return plan;
}

int RestorableFileCount(const std::string& projectPath, const std::vector<std::string>& entries) {
    try {
        const std::string path = AbsoluteInternal(projectPath);
        return PlanRestore(path, ProjectFolderOf(path), entries, {}, false).writableFileCount();
    } catch (const RunError&) {
        return 0;
    }
}

}  // namespace tulvex
