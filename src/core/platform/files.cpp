#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"

namespace tulvex {

namespace {
constexpr std::size_t kBlockSize = 64 * 1024;

// The blocks released on this thread, ready for the next file. A run needs
// two at a time (a reader and a writer); a few more cover a copy on the way.
std::vector<std::unique_ptr<char[]>>& SpareBlocks() {
    thread_local std::vector<std::unique_ptr<char[]>> spare;
    return spare;
}
constexpr std::size_t kMaxSpareBlocks = 4;

// Hexadecimal digits of a run token.
constexpr std::size_t kTokenLength = 32;
// A clash means a file of this very run (the token is ours alone); a few
// numbers more settle it, and more than that is a fault worth reporting.
constexpr int kMaxTemporaryAttempts = 100;

void RemoveQuietly(const std::string& path) {
    try {
        Files().removeFile(path);
    } catch (const RunError&) {
        // The temporary file may not exist yet; nothing else to clean up.
    }
}
}  // namespace

std::uint64_t FileLength(const std::string& path) { return Files().fileLength(path); }

void DeleteFile(const std::string& path) { Files().removeFile(path); }

void MakeFolder(const std::string& path) { Files().makeFolder(path); }

std::string FirstMatch(const std::string& pattern) { return Files().firstMatch(pattern); }

std::string ReadWholeFile(const std::string& path) {
    auto file = Files().openRead(path);
    std::string content;
    content.reserve(static_cast<std::size_t>(file->length()));
    char block[kBlockSize];
    while (const std::size_t n = file->read(block, sizeof block)) content.append(block, n);
    return content;
}

bool SameContent(const std::string& a, const std::string& b) {
    const auto first = Files().openRead(a);
    const auto second = Files().openRead(b);
    if (first->length() != second->length()) return false;
    std::vector<char> blockA(kBlockSize);
    std::vector<char> blockB(kBlockSize);
    for (;;) {
        const std::size_t n = first->read(blockA.data(), blockA.size());
        std::size_t m = 0;
        while (m < n) {
            const std::size_t got = second->read(blockB.data() + m, n - m);
            if (got == 0) return false;
            m += got;
        }
        if (n == 0) return second->read(blockB.data(), 1) == 0;
        if (!std::equal(blockA.begin(), blockA.begin() + static_cast<std::ptrdiff_t>(n), blockB.begin())) return false;
    }
}

TemporaryFile CreateTemporarySibling(const std::string& path) {
    // Alive before its first file exists, so that no later run ever takes
    // one of this run's files for a leftover.
    HoldRunLock();
    const std::string stem = FolderOf(path) + std::string(kTemporaryPrefix) + RunToken() + "-";
    for (int attempt = 1;; ++attempt) {
        const std::string name = stem + (attempt == 1 ? std::string() : std::to_string(attempt) + "-") + NameOf(path);
        try {
            return {name, Files().createNew(name)};
        } catch (const RunError& error) {
            if (error.number() != err::FileAlreadyExists || attempt == kMaxTemporaryAttempts) throw;
        }
    }
}

std::string TokenOfTemporary(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix)) return {};
    name.remove_prefix(kTemporaryPrefix.size());
    if (name.size() < kTokenLength + 1 || name[kTokenLength] != '-') return {};
    for (std::size_t i = 0; i < kTokenLength; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    }
    return std::string(name.substr(0, kTokenLength));
}

void RemoveLeftovers(const std::string& folder) {
    try {
        for (const auto& name : Files().namesStartingWith(folder, kTemporaryPrefix)) {
            const std::string token = TokenOfTemporary(name);
            if (token.empty() || (token != RunToken() && !RunHasEnded(token))) continue;
            RemoveQuietly(folder + name);
        }
    } catch (const RunError&) {
        // A folder that cannot be listed keeps what it holds.
    }
}

void ReplaceFileContent(const std::string& path, std::string_view content) {
    const std::string target = Files().finalTarget(path);
    TemporaryFile temporary = CreateTemporarySibling(target);
    try {
        // Made readable by its owner alone, it takes the owner, group and mode
        // of the file it replaces when it is renamed over it.
        LineWriter writer(std::move(temporary.file));
        writer.write(content);
        writer.commit();
        Files().replaceFile(temporary.path, target);
    } catch (const RunError&) {
        RemoveQuietly(temporary.path);
        throw;
    }
}

std::string CopyToTemporary(const std::string& source, const std::string& beside, Sha256* hash) {
    auto input = Files().openRead(source);
    TemporaryFile temporary = CreateTemporarySibling(beside);
    try {
        LineWriter writer(std::move(temporary.file));
        // A copy belongs to whoever owns the source, and no one may read it
        // who may not read the source, from its first byte on; an earlier
        // copy it replaces has no say.
        Files().matchAccess(temporary.path, source);
        char block[kBlockSize];
        while (const std::size_t n = input->read(block, sizeof block)) {
            if (hash) hash->update(block, n);
            writer.write({block, n});
        }
        writer.commit();
    } catch (const RunError&) {
        RemoveQuietly(temporary.path);
        throw;
    }
    return temporary.path;
}

void CopyFile(const std::string& source, const std::string& target) {
    const std::string temporary = CopyToTemporary(source, target);
    try {
        Files().moveOver(temporary, target);
    } catch (const RunError&) {
        RemoveQuietly(temporary);
        throw;
    }
}

FileBlock::FileBlock() {
    auto& spare = SpareBlocks();
    if (spare.empty()) {
        m_data = std::make_unique_for_overwrite<char[]>(kSize);
    } else {
        m_data = std::move(spare.back());
        spare.pop_back();
    }
}

FileBlock::~FileBlock() {
    auto& spare = SpareBlocks();
    if (m_data && spare.size() < kMaxSpareBlocks) spare.push_back(std::move(m_data));
}

LineReader::LineReader(const std::string& path)
    : m_file(Files().openRead(path)), m_length(m_file->length()), m_buffer() {}

bool LineReader::fill() {
    if (m_exhausted || !m_file) return false;
    m_pos = 0;
    m_end = m_file->read(m_buffer.data(), FileBlock::kSize);
    if (m_end == 0) m_exhausted = true;
    if (m_hash) m_hash->update(m_buffer.data(), m_end);
    return m_end != 0;
}

const std::string& LineReader::readLine() {
    m_line.clear();
    for (;;) {
        if (m_pos == m_end && !fill()) return m_line;
        const char* begin = m_buffer.data() + m_pos;
        const char* end = m_buffer.data() + m_end;
        const char* p = FindLineEnd(begin, end);
        m_line.append(begin, p);
        m_consumed += static_cast<std::uint64_t>(p - begin);
        m_pos += static_cast<std::size_t>(p - begin);
        if (p == end) continue;

        const char terminator = *p;
        ++m_pos;
        ++m_consumed;
        if (terminator == '\r' && (m_pos < m_end || fill()) && m_buffer.data()[m_pos] == '\n') {
            ++m_pos;
            ++m_consumed;
        }
        return m_line;
    }
}

LineWriter::LineWriter(const std::string& path) : m_file(Files().openWrite(path)) {}

LineWriter::LineWriter(std::unique_ptr<OutputFile> file) : m_file(std::move(file)) {}

LineWriter::~LineWriter() {
    if (!m_file) return;
    try {
        m_file->close();
    } catch (const RunError&) {
        // Abandoned writer (an error is already on its way); nothing to report.
    }
}

void LineWriter::write(std::string_view bytes) {
    if (bytes.size() > kBufferSize - m_used) {
        flushBuffer();
        if (bytes.size() >= kBufferSize) {
            if (m_hash) m_hash->update(bytes);
            m_file->write(bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
}

void LineWriter::flushBuffer() {
    if (m_used == 0) return;
    if (m_hash) m_hash->update(m_buffer.data(), m_used);
    m_file->write(m_buffer.data(), m_used);
    m_used = 0;
}

void LineWriter::commit() {
    flushBuffer();
    m_file->sync();
    close();
}

void LineWriter::close() {
    if (!m_file) return;
    flushBuffer();
    auto file = std::move(m_file);
    file->close();
}

}  // namespace tulvex
