#include "platform/output_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "platform/run_error.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::optional<int> DescriptorOf(const fs::path& native) { return OwnDescriptorOf(InternalPath(native.string())); }

// A descriptor of the test's own, open on a file of its own.
class OpenFile {
public:
    OpenFile(const fs::path& file, int flags) : m_fd(::open(file.c_str(), flags | O_CLOEXEC, 0600)) {}
    ~OpenFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }
    std::string number() const { return std::to_string(m_fd); }

private:
    int m_fd;
};

// The names the system gives a process's descriptors lead, as links, to
// whatever the descriptor holds; they are told by where they lie, also at
// the end of a user's own chain of links, never by what they lead to.
TEST(OutputNode, TheNamesOfTheProcesssOwnDescriptorsAreKnownAsSuch) {
    if (!fs::is_symlink("/dev/stdout") || !fs::is_directory("/proc/self/fd"))
        GTEST_SKIP() << "kein /dev/stdout oder /proc: die Namen der Deskriptoren werden nicht geprüft";
    TempFolder dir;
    dir.write("out.txt", "");
    const OpenFile open(dir.path() / "out.txt", O_WRONLY);
    ASSERT_GE(open.fd(), 0);
    const std::string n = open.number();
    fs::create_symlink("/dev/stdout", dir.path() / "to-stdout");
    fs::create_symlink("to-stdout", dir.path() / "to-to-stdout");
    fs::create_symlink("/dev/fd/" + n, dir.path() / "to-fd");
    fs::create_symlink("out.txt", dir.path() / "to-file");
    fs::create_directory_symlink("/proc/self/fd", dir.path() / "fds");
    const struct {
        std::string path;
        std::optional<int> descriptor;
    } cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/stdin", 0},
        {"/dev/fd/" + n, open.fd()},
        {"/proc/self/fd/" + n, open.fd()},
        {"/proc/" + std::to_string(::getpid()) + "/fd/" + n, open.fd()},
        {"/proc/thread-self/fd/" + n, open.fd()},
        {(dir.path() / "to-stdout").string(), 1},
        {(dir.path() / "to-to-stdout").string(), 1},
        {(dir.path() / "to-fd").string(), open.fd()},
        {(dir.path() / "fds" / n).string(), open.fd()},
        // What the descriptor leads to is an ordinary file like any other.
        {(dir.path() / "out.txt").string(), std::nullopt},
        {(dir.path() / "to-file").string(), std::nullopt},
        {"/proc/self/fd", std::nullopt},
        {"/proc/self/fd/x", std::nullopt},
        {"/dev/null", std::nullopt},
        {(dir.path() / "missing" / "1").string(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DescriptorOf(c.path), c.descriptor);
    }
}

// Written through such a name, the bytes go through the descriptor itself:
// at its position, at the end when it appends, and the file stays the same
// file with everything written before.
TEST(OutputNode, ADescriptorsNameIsWrittenThroughTheDescriptor) {
    TempFolder dir;
    const struct {
        const char* what;
        int flags;
        long seekTo;  // where the descriptor stands before; -1: at its end
        std::string expected;
    } cases[] = {
        {"appending, as >> opens it", O_WRONLY | O_APPEND, 0, "before|page"},
        {"at its position, as > leaves it after some output", O_WRONLY, 3, "befpage"},
        {"open for reading and writing", O_RDWR, -1, "before|page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.write("out.txt", "before|");
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const OpenFile open(file, c.flags);
        ASSERT_GE(open.fd(), 0);
        ASSERT_GE(c.seekTo < 0 ? ::lseek(open.fd(), 0, SEEK_END) : ::lseek(open.fd(), c.seekTo, SEEK_SET), 0);
        bool noReader = true;
        auto output = PassThroughOutput::Open(InternalPath("/dev/fd/" + open.number()), noReader);
        ASSERT_NE(output, nullptr);
        EXPECT_FALSE(noReader);
        output->write("page");
        output->close();
        EXPECT_EQ(dir.read("out.txt"), c.expected);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // The descriptor itself stays open for its holder.
        EXPECT_EQ(::write(open.fd(), "!", 1), 1);
    }
    // One open only for reading, or none at all: a bad file number.
    dir.write("in.txt", "input");
    const OpenFile reading(dir.path() / "in.txt", O_RDONLY);
    for (const std::string& path : {"/dev/fd/" + reading.number(), std::string("/dev/fd/999")}) {
        SCOPED_TRACE(path);
        bool noReader = false;
        try {
            PassThroughOutput::Open(InternalPath(path), noReader);
            ADD_FAILURE() << "opened";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), err::BadFileNameOrNumber);
        }
    }
    EXPECT_EQ(dir.read("in.txt"), "input");
}

}  // namespace
}  // namespace tulvex
