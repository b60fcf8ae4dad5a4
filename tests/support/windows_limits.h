#pragma once

// Windows behaviour that Wine does not show, put back into a test program by
// replacing the addresses in its own import table: every call the program's
// code (the core among it, linked statically) makes to those functions of
// kernel32 goes to a stand-in for the object's life. What the system's own
// DLLs call inside stays as it was.
#ifdef _WIN32

#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace tulvex::test {

// Replaces the program's import of `function` from `dll` by `replacement`
// while it lives. `original()` is the address it replaced (null when the
// program does not import that function).
class ImportReplacement {
public:
    ImportReplacement(const char* dll, const char* function, const void* replacement);
    ~ImportReplacement();
    ImportReplacement(const ImportReplacement&) = delete;
    ImportReplacement& operator=(const ImportReplacement&) = delete;

    void* original() const { return m_original; }

private:
    void** m_slot = nullptr;
    void* m_original = nullptr;
};

// Windows without the long-path opt-in (a program or a machine that has not
// turned it on, as most have not): a path of MAX_PATH (260) characters or
// more, counted once made absolute, is refused by the file functions unless
// it comes in the extended-length form ("\\?\"); a new folder's path must stay
// below 248 characters. Wine takes such paths, so without this a test could
// not tell whether the file layer would work on Windows. One at a time.
class ClassicPathLimit {
public:
    ClassicPathLimit();
    ~ClassicPathLimit();
    ClassicPathLimit(const ClassicPathLimit&) = delete;
    ClassicPathLimit& operator=(const ClassicPathLimit&) = delete;

    // How many calls were refused so far, and the first path refused.
    int refused() const;
    std::wstring firstRefused() const;
    // The functions this program imports and that are limited now.
    std::vector<std::string> replaced() const;
};

// A network server that offers no flush: FlushFileBuffers fails with `error`
// (ERROR_INVALID_FUNCTION or ERROR_NOT_SUPPORTED there; the connection lost
// is ERROR_NETNAME_DELETED). One at a time.
class FlushRefused {
public:
    explicit FlushRefused(DWORD error);
    ~FlushRefused();
    FlushRefused(const FlushRefused&) = delete;
    FlushRefused& operator=(const FlushRefused&) = delete;

    int calls() const;
};

// A network server that gives every file and folder the file index 0, so
// that the index tells no two of them apart. One at a time.
class NoFileIndex {
public:
    NoFileIndex();
    ~NoFileIndex();
    NoFileIndex(const NoFileIndex&) = delete;
    NoFileIndex& operator=(const NoFileIndex&) = delete;
};

}  // namespace tulvex::test

#endif
