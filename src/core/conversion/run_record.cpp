/*
 * Reads and writes the record of the conversion runs, a text file of tab-separated lines, one for
 * each file a run dealt with. Load checks the heading, hands each further line to ParseLine and
 * keeps its line number; text() writes the same nine fields back in the same order, and save puts
 * that text in place of the old file. Paths are stored relative to the project folder and made
 * absolute on loading, so both directions need the same folder. Content that does not fit the
 * format raises one and the same error, FileAlreadyExists: the name is taken by something that is
 * no record.
 */
#include "conversion/run_record.h"

#include <algorithm>

#include "conversion/file_helpers.h"
#include "conversion/member_path.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace tulvex {

namespace {

// The stem begins with the temporary prefix, which no member's name may bear, so a record cannot
// clash with a member or its copy.
const std::string kRecordStem = std::string(kTemporaryPrefix) + "protokoll-";
constexpr std::string_view kRecordEnding = ".txt";
// Load compares the whole first line with this text, so changing it makes existing records
// unreadable.
constexpr std::string_view kHeading = "Tulvex-Umstellungsprotokoll 1";

// Indexed by the value of RecordedFile::State when writing, and the position found becomes the
// state when reading; the order here must stay that of the enum.
constexpr std::string_view kStateNames[] = {"geplant", "umgestellt", "wiederhergestellt"};

// Escapes control bytes, bytes from 0x7f up and the percent sign itself: a tab becomes %09 and
// "50%" becomes "50%25". No text can then bring in a tab or a line break that would split its line
// differently.
std::string Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Without the unsigned cast a byte such as 0xFC could be negative, and the shift below
        // would give an index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A field that is no escaped text marks a file that is no record of ours.
std::string Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the percent sign: "%41" passes with i = 0 and size 3, "%4" is
        // refused before anything is read past the end.
        if (i + 2 >= text.size()) RaiseError(err::FileAlreadyExists);
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) RaiseError(err::FileAlreadyExists);
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Only lower-case digits pass, because a restore compares hashes as plain text.
bool IsHash(std::string_view field) {
    return field.size() == 64 && std::all_of(field.begin(), field.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsAbsoluteInternal(std::string_view path) {
    return path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// The folder must end with its separator, as neither this function nor Absolute adds or removes
// one: "C:\P\Sub\a.bas" below "C:\P\" becomes "Sub\a.bas". A path outside the folder stays
// absolute, and Absolute then leaves it as it is.
std::string Relative(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.starts_with(folder) && path.size() > folder.size() ? path.substr(folder.size())
                                                                                      : path;
}

std::string Absolute(const std::string& path, const std::string& folder) {
    return path.empty() || IsAbsoluteInternal(path) ? path : folder + path;
}

// Keeps empty fields, so the number of fields is the number of tabs plus one. The views point into
// `line` and are valid only as long as its text is.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

RecordedFile ParseLine(std::string_view line, const std::string& folder) {
    const auto fields = Fields(line);
    if (fields.size() != 9) RaiseError(err::FileAlreadyExists);
    RecordedFile file;
    int run = 0;
    for (const char c : fields[0]) {
        // The limit is tested before the next digit is added: 100000000 may still grow to
        // 1000000009, which fits an int of 32 bits, and a further digit is refused.
        if (c < '0' || c > '9' || run > 100000000) RaiseError(err::FileAlreadyExists);
        run = run * 10 + (c - '0');
    }
    if (fields[0].empty()) RaiseError(err::FileAlreadyExists);
    file.run = run;
    const auto state = std::find(std::begin(kStateNames), std::end(kStateNames), fields[1]);
    if (state == std::end(kStateNames)) RaiseError(err::FileAlreadyExists);
    file.state = static_cast<RecordedFile::State>(state - std::begin(kStateNames));
    if (fields[2] == "Projekt")
        file.kind = RecordedFile::Kind::Project;
    else if (fields[2] == "Datei")
        file.kind = RecordedFile::Kind::Member;
    else
        RaiseError(err::FileAlreadyExists);
    file.entry = Unescaped(fields[3]);
    file.path = Absolute(Unescaped(fields[4]), folder);
    if (file.path.empty()) RaiseError(err::FileAlreadyExists);
    file.copy = fields[5] == "-" ? std::string() : Absolute(Unescaped(fields[5]), folder);
    // A "-" leaves the hash empty, which text() writes as "-" again.
    for (const auto& [field, hash] : {std::pair{fields[6], &file.originalHash}, {fields[7], &file.convertedHash}}) {
        if (field == "-") continue;
        if (!IsHash(field)) RaiseError(err::FileAlreadyExists);
        *hash = std::string(field);
    }
    if (fields[8] == "beide")
        file.bothReferences = true;
    else if (fields[8] != "neu" && fields[8] != "-")
        RaiseError(err::FileAlreadyExists);
    return file;
}

}  // namespace

std::string RunRecord::PathFor(const std::string& projectPath, const std::string& projectFolder) {
    std::string target = projectPath;
    // For a project opened through a link, the record is named after the file the link leads to,
    // while its folder still comes from `projectFolder`.
    try {
        target = Files().finalTarget(projectPath);
    } catch (const RunError&) {
        // A project file that names nothing is reported where it is read.
    }
    return BackupRootOf(projectFolder) + kRecordStem + NameOf(target) + std::string(kRecordEnding);
}

bool RunRecord::IsRecordName(std::string_view name) {
    return name.starts_with(kRecordStem) && name.ends_with(kRecordEnding);
}

// A missing file gives an empty record whose existed() stays false, which lets the caller tell it
// from a record that was read.
RunRecord RunRecord::Load(const std::string& path, const std::string& projectFolder) {
    RunRecord record;
    record.m_projectFolder = projectFolder;
    if (!FileExists(path)) {
        // A folder or a pipe under the record's name is no record either.
        if (Files().entryKind(path, Links::Kept) != EntryKind::Missing) RaiseError(err::FileAlreadyExists);
        return record;
    }
    // A link under the record's name is not followed: the record is always an
    // ordinary file of its own.
    if (Files().entryKind(path, Links::Kept) == EntryKind::Link) RaiseError(err::FileAlreadyExists);
    record.m_existed = true;
    LineReader reader(path);
    bool first = true;
    std::size_t number = 0;
    while (!reader.atEnd()) {
        const std::string& line = reader.readLine();
        ++number;
        if (first) {
            if (line != kHeading) RaiseError(err::FileAlreadyExists);
            first = false;
            continue;
        }
        if (line.empty() || line.starts_with('#')) continue;
        record.m_files.push_back(ParseLine(line, projectFolder));
        record.m_files.back().lineNumber = number;
    }
    // A file without a single line never reached the heading test and is refused here.
    if (first) RaiseError(err::FileAlreadyExists);
    return record;
}

int RunRecord::lastRun() const {
    int last = 0;
    for (const auto& file : m_files) last = std::max(last, file.run);
    return last;
}

std::string RunRecord::text() const {
    std::string text = std::string(kHeading) + "\r\n";
    text +=
        "# Von Tulvex 2.0 - Upgrade-Wizard geschrieben; \"Wiederherstellen\" folgt diesem Protokoll. Bitte nicht "
        "bearbeiten.\r\n";
    // The column names follow the field order that ParseLine expects; the leading # makes Load
    // skip the line.
    text += "# Lauf\tZustand\tArt\tEintrag\tDatei\tSicherungskopie\tSHA-256 vorher\tSHA-256 nachher\tVerweise\r\n";
    for (const auto& file : m_files) {
        text += std::to_string(file.run);
        text += '\t';
        text += kStateNames[static_cast<int>(file.state)];
        text += file.kind == RecordedFile::Kind::Project ? "\tProjekt\t" : "\tDatei\t";
        text += Escaped(file.entry) + '\t';
        text += Escaped(Relative(file.path, m_projectFolder)) + '\t';
        text += (file.copy.empty() ? std::string("-") : Escaped(Relative(file.copy, m_projectFolder))) + '\t';
        text += (file.originalHash.empty() ? std::string("-") : file.originalHash) + '\t';
        text += (file.convertedHash.empty() ? std::string("-") : file.convertedHash) + '\t';
        text += file.kind == RecordedFile::Kind::Member ? "-" : file.bothReferences ? "beide" : "neu";
        text += "\r\n";
    }
    return text;
}

void RunRecord::save(const std::string& path) const {
    // A record without files is removed instead of being written with its heading alone.
    if (m_files.empty()) {
        if (FileExists(path)) DeleteFile(path);
        return;
    }
    // Made new through a temporary file of this run and renamed over the
    // name: the record is at every moment its old or its whole new text.
    TemporaryFile temporary = CreateTemporarySibling(path);
    try {
        LineWriter writer(std::move(temporary.file));
        writer.write(text());
        // The text must be committed before the rename, or the record's name could stand for a
        // file not fully written.
        writer.commit();
        Files().moveOver(temporary.path, path);
    } catch (const RunError&) {
        try {
            Files().removeFile(temporary.path);
        } catch (const RunError&) {
            // Left for the next run's sweep of leftovers.
        }
        // Passes on the error that stopped the writing; a failed removal of the temporary file has
        // been swallowed above and does not replace it.
        throw;
    }
}

}  // namespace tulvex
