/*
 * Builds the JSON text for one project or for several. A JsonReport starts with an object of null
 * and empty values, the setters overwrite or extend single keys, and finish adds the exit status
 * with its result name and turns the object into text. Once setProjectDocuments has been called,
 * finish leaves that object aside and nests the finished project documents in a batch document
 * instead. File names and other foreign texts pass through EscapedBytes first, because the JSON
 * writer throws on invalid UTF-8.
 */
#include "cli/json_report.h"

#include <nlohmann/json.hpp>

#include "cli/shown_text.h"
#include "cli/upgrade_tool.h"
#include "conversion/convert_file.h"
#include "conversion/scan_texts.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text.h"
#include "tulvex_version.h"

namespace tulvex::cli {

using json = nlohmann::ordered_json;

// Defined here so that the header needs no JSON library. The destructor is defaulted further down,
// where this type is complete, because unique_ptr has to delete it.
struct JsonReport::Document {
    json root;
};

namespace {

// The strings are part of the format that scripts read. Without a default label a compiler can
// warn about an enumerator that has no name here; a value outside the enumeration ends as an empty
// string.
const char* KindName(WarningKind kind) {
    switch (kind) {
    case WarningKind::UnknownName: return "unknown-name";
    case WarningKind::DesignerPart: return "designer-part";
    case WarningKind::InsideIdentifier: return "inside-identifier";
    case WarningKind::LineEnds: return "line-ends";
    case WarningKind::LineEndsRewritten: return "line-ends-rewritten";
    case WarningKind::NoOldReference: return "no-old-reference";
    case WarningKind::AlreadyVersion2: return "already-version-2";
    }
    return "";
}

const char* StateName(MemberState state) {
    switch (state) {
    case MemberState::Found: return "found";
    case MemberState::Missing: return "missing";
    case MemberState::ReadOnly: return "read-only";
    case MemberState::Unreadable: return "unreadable";
    }
    return "";
}

const char* EndingName(RunEnding ending) {
    switch (ending) {
    case RunEnding::Completed: return "completed";
    case RunEnding::Cancelled: return "cancelled";
    case RunEnding::NothingTicked: return "nothing-ticked";
    case RunEnding::BackupsKept: return "backups-kept";
    case RunEnding::Aborted: return "aborted";
    case RunEnding::MemberFailed: return "member-failed";
    case RunEnding::ErrorReported: return "error-reported";
    case RunEnding::ProjectBusy: return "project-busy";
    }
    return "";
}

const char* ResultName(int status) {
    switch (status) {
    case kExitCompleted: return "done";
    case kExitErrorReported: return "error";
    case kExitUsage: return "usage";
    case kExitInterrupted: return "interrupted";
    case kExitBackupsKept: return "backups-kept";
    case kExitChangesPending: return "changes";
    default: return "error";
    }
}

// Starts from an explicit array, since a default json value is null: no warnings give [] in the
// document. Each braced list of pairs led by a string becomes an object.
json Warnings(const std::vector<ScanWarning>& warnings) {
    json list = json::array();
    for (const auto& w : warnings)
        list.push_back({{"line", w.line}, {"kind", KindName(w.kind)}, {"text", JsonText(WarningText(w))}});
    return list;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Valid UTF-8 as it stands, and each byte of no UTF-8 character as "\xNN".
// For a file name a backslash that would start such an escape is doubled
// too, so that the name reads back exactly.
std::string EscapedBytes(const std::string& bytes, bool fileName) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        // The one decision of what is UTF-8: JSON's own writer refuses
        // anything else, and so does every parser that reads the document.
        const std::size_t length = Utf8CharacterAt(bytes, i);
        // One byte is escaped at a time, and the search resumes at the next, which may start a
        // valid character. Byte 0xE4 on its own gives digits[14] and digits[4], so "\xe4".
        if (length == 0) {
            // A plain char may be negative, and the shift would then give a negative index.
            const auto b = static_cast<unsigned char>(bytes[i]);
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
            ++i;
            continue;
        }
        // An escape takes four characters, hence i + 3. A file called "a\x41" comes out as
        // "a\\x41", while "a\x4" stays as it is.
        if (fileName && bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x' && IsHex(bytes[i + 2]) &&
            IsHex(bytes[i + 3]))
            out += '\\';
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

}  // namespace

std::string JsonFileName(const std::string& bytes) { return EscapedBytes(bytes, true); }

std::string JsonText(const std::string& bytes) { return EscapedBytes(bytes, false); }

// The order of these assignments is the order of the keys in the output, as ordered_json keeps
// insertion order. The setters fill the object whether or not the report is enabled.
JsonReport::JsonReport(bool enabled) : m_enabled(enabled), m_document(std::make_unique<Document>()) {
    json& r = m_document->root;
    r["tool"] = "tulvex-upgrade";
    r["version"] = TULVEX_VERSION;
    r["mode"] = "run";
    r["project"] = nullptr;
    r["result"] = nullptr;
    r["exitStatus"] = nullptr;
    r["runEnding"] = nullptr;
    r["projectWarnings"] = json::array();
    r["files"] = json::array();
    r["changedFiles"] = json::array();
    r["backupCopies"] = json::array();
    r["changedCount"] = nullptr;
    r["messages"] = json::array();
    r["diff"] = nullptr;
}

JsonReport::~JsonReport() = default;

// Keeps the mode twice: in the object for a single project and in m_mode for the batch document.
// Call it before leftAlone is filled, because a restore mode ("restore" or "restore-dry-run")
// resets that list to empty.
void JsonReport::setMode(const std::string& mode) {
    m_mode = mode;
    m_document->root["mode"] = mode;
    // A restore's key is there in every ending, as the others are.
    if (mode.starts_with("restore")) m_document->root["leftAlone"] = json::array();
}

void JsonReport::setProject(const std::string& nativePath) { m_document->root["project"] = JsonFileName(nativePath); }

// Replaces the project warnings but appends to files, so a second call with the same scan would
// list its members twice.
void JsonReport::addScan(const ProjectScan& scan) {
    json& r = m_document->root;
    r["projectWarnings"] = Warnings(scan.warnings);
    for (const auto& member : scan.members) {
        json names = json::array();
        // A file under a second entry: its findings stand under its first,
        // so that they add up as the run counts them.
        const bool repeat = member.repeatOf.has_value();
        for (const auto& n : repeat ? std::vector<OldNameFound>() : member.oldNames)
            names.push_back(
                {{"line", n.line}, {"name", JsonText(DecodeText(n.written))}, {"replacement", NewNames[n.entry]}});
        json error = nullptr;
        if (member.errorNumber != 0)
            error = {{"number", member.errorNumber}, {"description", JsonText(ErrorDescription(member.errorNumber))}};
        // The entry is a shown text, the path a file name: a part "\x41" stays as it is in the
        // first and has its backslash doubled in the second.
        r["files"].push_back({{"entry", JsonText(member.entry)},
                              {"path", JsonFileName(NativeText(member.path))},
                              {"state", StateName(member.state)},
                              {"error", error},
                              {"oldNames", names},
                              {"warnings", Warnings(repeat ? std::vector<ScanWarning>() : member.warnings)}});
    }
}

void JsonReport::setRun(const RunResult& result) {
    m_document->root["runEnding"] = EndingName(result.ending);
    m_document->root["changedCount"] = result.changedCount;
}

void JsonReport::setCount(std::int32_t count) { m_document->root["changedCount"] = count; }

void JsonReport::setChangedFiles(const std::vector<std::string>& shownPaths) { setList("changedFiles", shownPaths); }

void JsonReport::setBackupCopies(const std::vector<std::string>& nativePaths) { setList("backupCopies", nativePaths); }

void JsonReport::addMessage(const std::string& text) { m_document->root["messages"].push_back(JsonText(text)); }

void JsonReport::setDiff(const std::string& diff) { m_document->root["diff"] = JsonText(diff); }

// Replaces the whole list under the key. It expects raw names, since a text that is already
// escaped would get its backslashes doubled.
void JsonReport::setList(const std::string& key, const std::vector<std::string>& texts) {
    json list = json::array();
    for (const auto& t : texts) list.push_back(JsonFileName(t));
    m_document->root[key] = std::move(list);
}

void JsonReport::setText(const std::string& key, const std::string& text) {
    m_document->root[key] = text.empty() ? json(nullptr) : json(JsonFileName(text));
}

// Even an empty vector switches finish to the batch document, because the optional then holds a
// value.
void JsonReport::setProjectDocuments(std::vector<std::string> documents, std::vector<SkippedPath> skipped) {
    m_projectDocuments = std::move(documents);
    m_skipped = std::move(skipped);
}

// In the batch case the keys set on this object, messages among them, do not appear; the mode is
// taken from m_mode.
std::string JsonReport::finish(int exitStatus) {
    if (m_projectDocuments) return BatchJsonDocument(m_mode, *m_projectDocuments, exitStatus, m_skipped);
    json& r = m_document->root;
    r["exitStatus"] = exitStatus;
    r["result"] = ResultName(exitStatus);
    return r.dump(2) + "\n";
}

std::string FailureJsonDocument(const std::string& mode, const std::string& message) {
    JsonReport report(true);
    report.setMode(mode);
    report.addMessage(message);
    return report.finish(kExitErrorReported);
}

std::string VersionJsonDocument() {
    json r = json::object();
    r["tool"] = "tulvex-upgrade";
    r["version"] = TULVEX_VERSION;
    return r.dump(2) + "\n";
}

std::string BatchJsonDocument(const std::string& mode, const std::vector<std::string>& projectDocuments, int exitStatus,
                              const std::vector<SkippedPath>& skipped) {
    json r = json::object();
    r["tool"] = "tulvex-upgrade";
    r["version"] = TULVEX_VERSION;
    r["mode"] = mode;
    r["result"] = ResultName(exitStatus);
    r["exitStatus"] = exitStatus;
    json projects = json::array();
    // The texts are parsed back so that they nest as objects and not as quoted strings; their keys
    // keep their order. A text that is no valid JSON makes parse throw.
    for (const auto& document : projectDocuments) projects.push_back(json::parse(document));
    r["projects"] = std::move(projects);
    json passedOver = json::array();
    for (const SkippedPath& each : skipped) {
        json entry = json::object();
        entry["path"] = JsonFileName(NativeText(each.what.path));
        entry["kind"] = each.what.folder ? "folder" : "file";
        // Unreadable alone carries an error object; another reason is written as "backup-folder"
        // with a null error.
        const bool unreadable = each.what.reason == PassedOver::Reason::Unreadable;
        entry["reason"] = unreadable ? "unreadable" : "backup-folder";
        entry["error"] =
            unreadable ? json{{"number", each.what.errorNumber}, {"description", JsonText(each.what.errorDescription)}}
                       : json(nullptr);
        passedOver.push_back(std::move(entry));
    }
    r["skipped"] = std::move(passedOver);
    return r.dump(2) + "\n";
}

}  // namespace tulvex::cli
