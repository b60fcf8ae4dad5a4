#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_scan.h"
#include "platform/file_system.h"
#include "platform/sha256.h"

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

// A temporary file of this run, made new (never over an existing name) in the
// folder of `path`: ".~tvx-", this run's token, "-" and the name of `path`
// (with a number before the name on the rare clash with a file of this run).
// No other run and no user's file holds such a name, so renaming it later
// puts exactly what this run wrote in place.
struct TemporaryFile {
    std::string path;
    std::unique_ptr<OutputFile> file;
};
TemporaryFile CreateTemporarySibling(const std::string& path);

// The beginning of every temporary file's name.
inline constexpr std::string_view kTemporaryPrefix = ".~tvx-";

// The run token in a temporary file's name; empty when the name is none of
// ours (no prefix, or no whole token after it).
std::string TokenOfTemporary(std::string_view name);

// Removes the temporary files in `folder` that runs which have provably ended
// left behind (a killed run, say). A live run's files and every name that is
// not of our making stay. Called only between the steps of a run, where this
// process has no temporary file in use, so files with its own token are an
// earlier run's that failed to remove them. Never raises.
void RemoveLeftovers(const std::string& folder);

// Replaces the file's content atomically: the bytes go to a temporary file in
// the same folder, which is flushed and then renamed over the name, so the file
// is at every moment either its old or its whole new content. A symbolic link
// stays a link: the file it names is replaced, in that file's own folder.
void ReplaceFileContent(const std::string& path, std::string_view content);

// Copies `source` to `target`, overwriting it, by the same temporary-file route:
// a copy that fails half-way leaves no partial file under the target's name.
void CopyFile(const std::string& source, const std::string& target);

// Copies `source` into a new, flushed temporary file of this run beside
// `beside` (CreateTemporarySibling) and returns its path; nothing is left when
// the copy fails. With `hash`, the bytes copied are fed into it on the way.
std::string CopyToTemporary(const std::string& source, const std::string& beside, Sha256* hash = nullptr);

// A block of memory to read a file into or to gather its bytes in before
// they are written. A released block goes back to a small store of its
// thread, so that a run over a thousand members reuses the same few blocks
// instead of asking the system for fresh memory twice a member.
class FileBlock {
public:
    static constexpr std::size_t kSize = 128 * 1024;

    FileBlock();
    ~FileBlock();
    FileBlock(const FileBlock&) = delete;
    FileBlock& operator=(const FileBlock&) = delete;

    char* data() const { return m_data.get(); }

private:
    std::unique_ptr<char[]> m_data;
};

// Reads a file line by line. CR LF, a lone LF and a lone CR each end a line;
// a line comes without its end. Only the current line is held in memory.
class LineReader {
public:
    explicit LineReader(const std::string& path);

    // True once nothing is left to read.
    bool atEnd() { return m_pos == m_end && !fill(); }
    // The next line; the reference stays valid until the next call.
    const std::string& readLine();
    // The same, without copying a line that lies whole in the block read last;
    // the view stays valid until the next call of either. Called for every
    // line of a member, so that case is inline.
    std::string_view readLineView() {
        if (m_pos < m_end) {
            const char* begin = m_buffer.data() + m_pos;
            const char* end = m_buffer.data() + m_end;
            const char* p = FindLineEnd(begin, end);
            // Whole in the block, and not a CR whose LF may open the next block.
            if (p != end && !(*p == '\r' && p + 1 == end)) {
                const std::size_t length = static_cast<std::size_t>(p - begin);
                const std::size_t consumed = length + ((*p == '\r' && p[1] == '\n') ? 2 : 1);
                m_pos += consumed;
                m_consumed += consumed;
                return {begin, length};
            }
        }
        return readLine();
    }
    std::uint64_t length() const { return m_length; }
    // How far reading has come, in whole units of 128 bytes (rounded up, so
    // that the position after the last line covers the whole file).
    std::uint64_t position128() const { return (m_consumed + 127) / 128; }
    // The bytes read so far, line ends included: the growth over one line
    // less the line's length is its end (2 for CR LF, 1 for a lone LF or CR,
    // 0 for a last line without one).
    std::uint64_t consumed() const { return m_consumed; }
    void close() { m_file.reset(); }
    // Feeds every byte read from here on into `hash` as well, so that a
    // reader that streams the file anyway gets its digest for nothing.
    void hashInto(Sha256* hash) { m_hash = hash; }

private:
    bool fill();

    std::unique_ptr<InputFile> m_file;
    std::uint64_t m_length = 0;
    std::uint64_t m_consumed = 0;
    FileBlock m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
    std::string m_line;
    Sha256* m_hash = nullptr;
};

// Writes lines, each followed by CR LF, through a buffer.
class LineWriter {
public:
    // Creates the file or empties it.
    explicit LineWriter(const std::string& path);
    // Writes into a file already open (a new temporary file).
    explicit LineWriter(std::unique_ptr<OutputFile> file);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Called for every line of a member, so the usual case, a line that fits
    // into the buffer, is inline.
    void writeLine(std::string_view line) {
        // Through locals: stores of single characters might alias the members.
        const std::size_t used = m_used;
        if (line.size() + 2 <= kBufferSize - used) {
            char* out = m_buffer.data() + used;
            std::memcpy(out, line.data(), line.size());
            out[line.size()] = '\r';
            out[line.size() + 1] = '\n';
            m_used = used + line.size() + 2;
            return;
        }
        write(line);
        write("\r\n");
    }
    void write(std::string_view bytes);
    // Writes out the buffer, makes the file durable and closes it.
    void commit();
    // Writes out the buffer and closes the file without waiting for the disk.
    void close();
    bool isOpen() const { return m_file != nullptr; }
    // Feeds every byte written from here on into `hash` as well.
    void hashInto(Sha256* hash) { m_hash = hash; }

private:
    static constexpr std::size_t kBufferSize = FileBlock::kSize;

    void flushBuffer();

    std::unique_ptr<OutputFile> m_file;
    FileBlock m_buffer;
    std::size_t m_used = 0;
    Sha256* m_hash = nullptr;
};

}  // namespace tulvex
