/*
 * Gives each test its own folder and the byte-exact file helpers that work in it. The constructor
 * claims a new folder, write, read and exists resolve UTF-8 names below it, and the destructor
 * restores the permissions and deletes the tree. ReadBytes and WriteBytes open files in binary
 * mode, so "\r\n" stays as it is on Windows too.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"

namespace tulvex::test {

namespace fs = std::filesystem;

namespace {
// Adds owner rights from the top down, since a read-only file or a closed folder could stop the
// removal. A folder gets its rights while the iterator stands on it, before the next increment
// opens it. Errors go into `ec`, as this runs in a destructor.
void MakeWritable(const fs::path& root) {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        fs::permissions(it->path(),
                        fs::perms::owner_read | fs::perms::owner_write |
                            (it->is_directory() ? fs::perms::owner_exec : fs::perms::none),
                        fs::perm_options::add, ec);
    }
}
}  // namespace

// The environment variable TULVEX_TEST_TMPDIR, when set, takes the place of the system's temporary
// folder.
TempFolder::TempFolder()
    : TempFolder(std::getenv("TULVEX_TEST_TMPDIR") ? fs::path(std::getenv("TULVEX_TEST_TMPDIR"))
                                                   : fs::temp_directory_path()) {}

TempFolder::TempFolder(const fs::path& root) {
    static std::atomic<int> counter{0};
    for (;;) {
        m_path = root / ("tulvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // create_directories returns false when the folder is already there, for instance left by
        // an earlier process with the same id; the loop then tries the next number. A real failure
        // throws, so the loop does not spin on it.
        if (fs::create_directories(m_path)) break;
    }
}

TempFolder::~TempFolder() {
    std::error_code ec;
    MakeWritable(m_path);
    fs::remove_all(m_path, ec);
}

std::string TempFolder::internal(const std::string& relative) const {
    // Joining with an empty name ends the folder with a separator, so `relative` can simply be
    // appended.
    std::string text = InternalPath((m_path / "").string()) + relative;
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

namespace {

// Relative names in tests are UTF-8, on Windows too (where a narrow path
// would be taken in the system's ANSI code page).
fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

}  // namespace

fs::path TempFolder::write(const std::string& relative, const std::string& bytes) const {
    // `relative` must not be absolute, because the path operator would then drop m_path.
    const fs::path file = m_path / Utf8Path(relative);
    fs::create_directories(file.parent_path());
    WriteBytes(file, bytes);
    return file;
}

std::string TempFolder::read(const std::string& relative) const { return ReadBytes(m_path / Utf8Path(relative)); }

bool TempFolder::exists(const std::string& relative) const { return fs::exists(m_path / Utf8Path(relative)); }

fs::path RamBackedBase() {
#ifdef _WIN32
    return fs::temp_directory_path();
#else
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    // A missing /dev/shm makes is_directory false rather than throwing, and the temporary folder
    // is used.
    if (fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return fs::temp_directory_path();
#endif
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // One string of the file's size: the sweeps read large members thousands
    // of times, and a stream that grows and is then copied touches fresh
    // memory several times over for each.
    std::string bytes;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    // The last block is usually short: read then fails, but gcount still tells how much arrived.
    // With 70000 bytes the rounds give 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void MakeReadOnly(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

}  // namespace tulvex::test
