#pragma once

#include <filesystem>
#include <string>

namespace tulvex::test {

// A fresh folder below the system's temporary folder, removed with everything
// in it (write bits restored first) when the object goes.
class TempFolder {
public:
    TempFolder();
    // Below `base` instead of the system's temporary folder.
    explicit TempFolder(const std::filesystem::path& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The internal path text (backslashes) of a file below the folder;
    // ends with a backslash for the folder itself.
    std::string internal(const std::string& relative = {}) const;

    // Writes bytes to a file below the folder, making parent folders.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

// A RAM-backed folder (/dev/shm) where flushing to disk costs nothing, for
// tests that run thousands of conversions; the temporary folder otherwise.
std::filesystem::path RamBackedBase();

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Removes every write bit, the way the read-only attribute marks a file.
void MakeReadOnly(const std::filesystem::path& file);

}  // namespace tulvex::test
