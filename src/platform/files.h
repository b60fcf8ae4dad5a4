#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// File operations by name and line-wise reading and writing, on the active
// file system. All failures raise a RunError.
namespace tulvex {

std::uint64_t FileLength(const std::string& path);
void DeleteFile(const std::string& path);
void MakeFolder(const std::string& path);
std::string FirstMatch(const std::string& pattern);

// The whole file, one character per byte.
std::string ReadWholeFile(const std::string& path);

// Whether two files hold the same bytes, read block by block.
bool SameContent(const std::string& a, const std::string& b);

// The name used for the temporary file beside `path` while it is replaced.
std::string TemporarySibling(const std::string& path);

// Replaces the file's content atomically: the bytes go to a temporary file in
// the same folder, which is flushed and then renamed over the name, so the file
// is at every moment either its old or its whole new content.
void ReplaceFileContent(const std::string& path, std::string_view content);

// Copies `source` to `target`, overwriting it, by the same temporary-file route:
// a copy that fails half-way leaves no partial file under the target's name.
void CopyFile(const std::string& source, const std::string& target);

// Reads a file line by line. CR LF, a lone LF and a lone CR each end a line;
// a line comes without its end. Only the current line is held in memory.
class LineReader {
public:
    explicit LineReader(const std::string& path);

    // True once nothing is left to read.
    bool atEnd();
    // The next line; the reference stays valid until the next call.
    const std::string& readLine();
    // The same, without copying a line that lies whole in the block read last;
    // the view stays valid until the next call of either.
    std::string_view readLineView();
    std::uint64_t length() const { return m_length; }
    // How far reading has come, in whole units of 128 bytes (rounded up, so
    // that the position after the last line covers the whole file).
    std::uint64_t position128() const { return (m_consumed + 127) / 128; }
    void close() { m_file.reset(); }

private:
    bool fill();

    std::unique_ptr<InputFile> m_file;
    std::uint64_t m_length = 0;
    std::uint64_t m_consumed = 0;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
    std::string m_line;
};

// Writes lines, each followed by CR LF, through a buffer.
class LineWriter {
public:
    // Creates the file or empties it.
    explicit LineWriter(const std::string& path);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void writeLine(std::string_view line);
    void write(std::string_view bytes);
    // Writes out the buffer, makes the file durable and closes it.
    void commit();
    // Writes out the buffer and closes the file without waiting for the disk.
    void close();
    bool isOpen() const { return m_file != nullptr; }

private:
    void flushBuffer();

    std::unique_ptr<OutputFile> m_file;
    std::string m_buffer;
};

}  // namespace tulvex
