// Every run of the tool flushes each file it replaces and each folder it
// changed; on a disk those flushes dominate the run time of these tests,
// which start the tool a few hundred times. Unless told otherwise, their
// temporary folders live in a RAM-backed folder where one is available.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const bool kRamTempFolder = [] {
    struct stat st {};
    if (std::getenv("TULVEX_TEST_TMPDIR") == nullptr && ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access("/dev/shm", W_OK) == 0)
        ::setenv("TULVEX_TEST_TMPDIR", "/dev/shm", 0);
    return true;
}();

}  // namespace
