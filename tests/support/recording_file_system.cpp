/*
 * Puts a log in front of the real file system: an operation first appends its name and path to
 * m_operations, then goes to RealFiles(), whose result or exception reaches the caller unchanged.
 * Because the entry comes first, an operation that throws is still on record. The list grows in
 * call order for as long as the object lives, and saw and indexOf search it from the front.
 */
#include "recording_file_system.h"

#include <algorithm>

namespace tulvex::test {

bool RecordingFileSystem::saw(const std::string& operation) const { return indexOf(operation) >= 0; }

int RecordingFileSystem::indexOf(const std::string& operation) const {
    // Whole entries are compared, so the text must include the path exactly as the code under test
    // passed it. After isFile:a, openRead:a, isFile:a the position of "isFile:a" is 0 and that of
    // "openRead:a" is 1; "openRead:" alone gives -1.
    const auto it = std::find(m_operations.begin(), m_operations.end(), operation);
    return it == m_operations.end() ? -1 : static_cast<int>(it - m_operations.begin());
}

std::unique_ptr<InputFile> RecordingFileSystem::openRead(const std::string& path) {
    m_operations.push_back("openRead:" + path);
    // The real file object is handed out unwrapped, so the reads made through it leave no entries.
    return RealFiles().openRead(path);
}

std::unique_ptr<OutputFile> RecordingFileSystem::openWrite(const std::string& path) {
    m_operations.push_back("openWrite:" + path);
    return RealFiles().openWrite(path);
}

std::unique_ptr<OutputFile> RecordingFileSystem::createNew(const std::string& path) {
    m_operations.push_back("createNew:" + path);
    return RealFiles().createNew(path);
}

void RecordingFileSystem::moveToNewName(const std::string& from, const std::string& to) {
    m_operations.push_back("moveToNewName:" + from + " -> " + to);
    RealFiles().moveToNewName(from, to);
}

std::uint64_t RecordingFileSystem::fileLength(const std::string& path) {
    m_operations.push_back("fileLength:" + path);
    return RealFiles().fileLength(path);
}

bool RecordingFileSystem::isFile(const std::string& path) {
    m_operations.push_back("isFile:" + path);
    return RealFiles().isFile(path);
}

void RecordingFileSystem::removeFile(const std::string& path) {
    m_operations.push_back("removeFile:" + path);
    RealFiles().removeFile(path);
}

void RecordingFileSystem::makeFolder(const std::string& path) {
    m_operations.push_back("makeFolder:" + path);
    RealFiles().makeFolder(path);
}

std::string RecordingFileSystem::firstMatch(const std::string& pattern) {
    // The pattern is noted, not the name found, so a test sees the question but not its answer.
    m_operations.push_back("firstMatch:" + pattern);
    return RealFiles().firstMatch(pattern);
}

void RecordingFileSystem::replaceFile(const std::string& from, const std::string& to) {
    m_operations.push_back("replaceFile:" + from + " -> " + to);
    RealFiles().replaceFile(from, to);
}

void RecordingFileSystem::moveOver(const std::string& from, const std::string& to) {
    m_operations.push_back("moveOver:" + from + " -> " + to);
    RealFiles().moveOver(from, to);
}

void RecordingFileSystem::matchAccess(const std::string& path, const std::string& model) {
    // The arrow points the other way than in the moves: the path comes first and the model after "
    // <- ".
    m_operations.push_back("matchAccess:" + path + " <- " + model);
    RealFiles().matchAccess(path, model);
}

bool RecordingFileSystem::isReadOnly(const std::string& path) {
    m_operations.push_back("isReadOnly:" + path);
    return RealFiles().isReadOnly(path);
}

void RecordingFileSystem::syncFolder(const std::string& folder) {
    m_operations.push_back("syncFolder:" + folder);
    RealFiles().syncFolder(folder);
}

}  // namespace tulvex::test
