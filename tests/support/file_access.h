#pragma once

// POSIX only: a file's owner, group and permission bits, as the tests of
// files that must keep them compare them.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <ostream>

namespace tulvex::test {

struct Access {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Access&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Access& a) {
    return out << a.owner << ":" << a.group << " 0" << std::oct << a.mode << std::dec;
}

// All zero when the path cannot be looked at.
inline Access AccessOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

}  // namespace tulvex::test
