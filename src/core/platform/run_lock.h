#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Locks that keep runs of this program (in any of its processes) apart. They
// are kernel objects, not files: they vanish with the process that holds
// them, so a killed run leaves none behind, and none of them puts a file into
// the user's folders.
namespace tulvex {

// This process's run token: 32 hexadecimal digits from the system's random
// source, drawn once. Every temporary file of the run carries it in its name.
const std::string& RunToken();

// Marks this run as alive under its token, for the life of the process. A
// later run finding a temporary file with this token in its name leaves it
// alone until then.
void HoldRunLock();

// True only when the run that carried `token` has provably ended (nothing
// holds its run lock). This process's own token counts as alive.
bool RunHasEnded(const std::string& token);

// The run lock of a token, as HoldRunLock takes it for this process's own.
// Null when it is held already.
class RunLock {
public:
    static std::unique_ptr<RunLock> take(const std::string& token);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    explicit RunLock(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle;
};

// The lock of one project. It is keyed by the identity of the folder that
// really holds the project file (after links) and the file's name with its
// letter case folded (name_case.h), so every spelling, letter case or link
// of the same project meets the same lock. It is not taken on the project file itself, which a run replaces.
// Beside it, while the system knows the file's own identity (device and
// inode, volume serial and file index), a second lock keyed by that: a hard
// link to the project file under another name lists the same members. A
// file replaced during a run has a new identity, but its name still meets
// the first lock, and any other name of the old file the second.
class ProjectLock {
public:
    // Null when another run holds the project's lock.
    static std::unique_ptr<ProjectLock> tryTake(const std::string& projectPath);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

private:
    ProjectLock(std::intptr_t handle, std::intptr_t fileHandle) : m_handle(handle), m_fileHandle(fileHandle) {}
    std::intptr_t m_handle;
    std::intptr_t m_fileHandle;  // the file identity's lock; none as on a failed take
};

}  // namespace tulvex
