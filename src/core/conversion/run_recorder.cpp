/*
 * Carries one run through the project's record: construction loads the lines earlier runs left,
 * the lookups match those lines against paths, copies and hashes, and two whole-file writes
 * enclose the changes. The lookups pass over lines with this run's own number, so a run never
 * takes its own plan for an earlier original. savePlan has to come first, since finish does
 * nothing without it.
 */
#include "conversion/run_recorder.h"

#include <vector>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace tulvex {

namespace {

// How many names a run tries for its own copy of one file beside a copy the
// record needs, before it gives up (58).
constexpr int kMaxOwnCopyNames = 1000;

bool IsFree(const std::string& path) {
    try {
        return Files().entryKind(path, Links::Kept) == EntryKind::Missing;
    } catch (const RunError&) {
        // Whatever keeps the name from being looked at keeps the copy
        // from taking it too; that is reported there.
        return true;
    }
}

}  // namespace

// The initialisers build on one another in the order the class declares the members: the path, the
// record read from it, then the number after its last run.
RunRecorder::RunRecorder(const std::string& projectPath, const std::string& projectFolder)
    : m_path(RunRecord::PathFor(projectPath, projectFolder)),
      m_record(RunRecord::Load(m_path, projectFolder)),
      m_run(m_record.lastRun() + 1) {}

bool RunRecorder::needsCopy(const std::string& copy) {
    // Filled on the first call only. Planned lines of a cut run count too, since active() leaves
    // out just the restored ones.
    if (!m_neededCopies) {
        m_neededCopies.emplace();
        for (const RecordedFile& file : m_record.files())
            if (file.run != m_run && file.active() && !file.copy.empty()) m_neededCopies->insert(FoldedName(file.copy));
    }
    return m_neededCopies->count(FoldedName(copy)) > 0;
}

std::string RunRecorder::ownCopyName(const std::string& folder, const std::string& name) {
    for (int n = 1; n <= kMaxOwnCopyNames; ++n) {
        const std::string candidate = folder + std::string(kTemporaryPrefix) + "vorher-" + Str(n) + "-" + name;
        // The set is asked second, so only a name free on disk is marked as given out; it covers
        // names whose copies are not written yet.
        if (!IsFree(candidate) || !m_givenOut.insert(FoldedName(candidate)).second) continue;
        return candidate;
    }
    RaiseError(err::FileAlreadyExists);
}

void RunRecorder::savePlan(const std::string& backupRoot) {
    m_record.save(m_path);
    // Set before the folder is flushed, so that finish still settles the plan if that flush
    // raises.
    m_saved = true;
    m_onDisk = true;
    Files().syncFolder(backupRoot);
}

std::optional<std::size_t> RunRecorder::earlierLine(RecordedFile::Kind kind, const std::string& path,
                                                    const std::string& copy, const std::string& originalHash) const {
    // An empty hash means unknown, and two unknowns must not compare as equal.
    if (copy.empty() || originalHash.empty()) return std::nullopt;
    const auto& files = m_record.files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const RecordedFile& file = files[i];
        if (file.run != m_run && file.state == RecordedFile::State::Converted && file.kind == kind &&
            file.path == path && file.copy == copy && file.convertedHash == originalHash)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> RunRecorder::bothReferencesLine(const std::string& path,
                                                           const std::string& currentHash) const {
    const auto& files = m_record.files();
    for (std::size_t i = files.size(); i-- > 0;) {
        const RecordedFile& file = files[i];
        if (file.run == m_run || file.kind != RecordedFile::Kind::Project || file.path != path || !file.active())
            continue;
        if (file.state == RecordedFile::State::Converted && file.bothReferences && file.convertedHash == currentHash)
            return i;
        // The newest active line decides alone; an older one that would match no longer describes
        // the file.
        return std::nullopt;
    }
    return std::nullopt;
}

void RunRecorder::finish() {
    if (!m_saved) return;
    // Erasing shifts the lines behind, so indexes from plan() no longer hold after this.
    std::erase_if(m_record.files(),
                  [&](const RecordedFile& f) { return f.run == m_run && f.state == RecordedFile::State::Planned; });
    m_record.save(m_path);
    m_onDisk = !m_record.files().empty();
    m_saved = false;
    Files().syncFolder(FolderOf(m_path));
}

void RunRecorder::finishQuietly() noexcept {
    try {
        finish();
    } catch (const RunError&) {
        // The planned lines stay; a restore settles them by the files' contents.
    }
}

}  // namespace tulvex
