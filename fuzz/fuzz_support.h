#pragma once

// What the fuzz targets share besides the test kit's line oracle: the
// placing of an input in a file, a scratch folder for file round trips, and
// the way a target reports a broken property.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "support/line_oracle.h"

namespace tulvex::fuzz {

// Called with the note of a broken property before the process would stop;
// it must not return (the seed replay throws, so that the input fails its
// test and the next input still runs).
using TrapHook = void (*)(const std::string& what);

inline TrapHook& TrapHandler() {
    static TrapHook hook = nullptr;
    return hook;
}

// Stops the fuzzer with a readable note; libFuzzer then writes the input
// that got here to a crash file.
[[noreturn]] inline void Trap(const std::string& what) {
    if (const TrapHook hook = TrapHandler()) hook(what);
    std::fprintf(stderr, "\n*** property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline std::string Shown(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Traps when `holds` is false; `what` is only built then, since describing
// a long line for every check would cost more than the check.
#define FUZZ_CHECK(holds, what)                   \
    do {                                          \
        if (!(holds)) ::tulvex::fuzz::Trap(what); \
    } while (false)

// The fuzz input as file content. With the top bit of the first byte set, the
// rest of the input is put just before the end of the file layer's first
// read block (by up to 127 bytes), after one long filler line, so that
// line ends and names fall across the block boundary.
inline std::string FileContent(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || (data[0] & 0x80) == 0) return std::string(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kBlock = tulvex::FileBlock::kSize;
    const std::size_t start = kBlock - (data[0] & 0x7F) - 1;
    std::string content(start - 1, 'x');
    content += '\n';
    content.append(reinterpret_cast<const char*>(data + 1), size - 1);
    return content;
}

// A folder of this process's own, in RAM where there is one; removed when
// the fuzzer ends normally (after a crash it stays for a look).
class ScratchFolderOwner {
public:
    ScratchFolderOwner() {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
        m_path = base / ("tulvex-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolderOwner() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline const std::filesystem::path& ScratchFolder() {
    static const ScratchFolderOwner owner;
    return owner.path();
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Trap("cannot write " + file.string());
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Trap("cannot read " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace tulvex::fuzz
