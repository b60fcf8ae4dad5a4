/*
 * Holds one file's content as a reference to a file below, as a rewrite of such a file (the lines
 * that differ), or as plain bytes. Written blocks are cut into lines and checked against the base
 * in step; the first line that does not fit turns the whole content into bytes. Sealing settles
 * the last line and whether the base was used up, and opening seals first. A rewrite is read back
 * by walking the base again and putting in the replaced lines. Contents must be owned by a
 * shared_ptr, since readers and the change to bytes share ownership.
 */
#include "preview/stored_content.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/run_error.h"

namespace tulvex {

namespace {

// The smallest line buffer, and the amount of text a rewrite reader makes ready in one go.
constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

// The length of the result also serves to step over a line end, so None must give an empty view.
std::string_view LineEndBytes(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: break;
    }
    return {};
}

EndedLineReader::EndedLineReader(std::unique_ptr<InputFile> file) : m_file(std::move(file)) {}

// Moves or replaces the buffer, so views given out by next() do not outlive it. False means the
// file has no more bytes.
bool EndedLineReader::fill() {
    if (m_exhausted) return false;
    // What is left of the current line moves to the front; a line longer
    // than the buffer makes it grow.
    if (m_pos > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    // Keeps at least half a block free for the read: with 40 KB of an unfinished line in a 64 KB
    // buffer, 24 KB are free, so it grows to 128 KB.
    if (m_capacity - m_end < kBlock / 2) {
        const std::size_t capacity = std::max(kBlock, 2 * m_capacity);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_end > 0) std::memcpy(bigger.get(), m_buffer.get(), m_end);
        m_buffer = std::move(bigger);
        m_capacity = capacity;
    }
    const std::size_t n = m_file->read(m_buffer.get() + m_end, m_capacity - m_end);
    m_end += n;
    if (n == 0) m_exhausted = true;
    return n > 0;
}

// The text points into the buffer and holds until the next call. An empty file gives no line, and
// "a\n" gives one line, not a second empty one.
bool EndedLineReader::next(std::string_view& text, LineEnd& end) {
    std::size_t scanned = 0;  // bytes of the current line known to hold no line end
    for (;;) {
        const char* begin = m_buffer.get() + m_pos;
        const char* stop = m_buffer.get() + m_end;
        const char* p = FindLineEnd(begin + scanned, stop);
        // A CR as the last byte in the buffer is not decided until more is read, as its LF may
        // follow; once the file is exhausted it stands alone.
        if (p != stop && (*p == '\n' || p + 1 != stop || m_exhausted)) {
            const auto length = static_cast<std::size_t>(p - begin);
            text = {begin, length};
            if (*p == '\n') {
                end = LineEnd::Lf;
            } else {
                end = p + 1 != stop && p[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
            }
            m_pos += length + LineEndBytes(end).size();
            return true;
        }
        // Counted from the start of the line, so it stays right when fill() moves that line to the
        // front; a long line is not searched again from its beginning.
        scanned = static_cast<std::size_t>(p - begin);
        if (!fill()) {
            if (m_pos == m_end) return false;
            // A CR at the very end is a line end of its own, found above now.
            if (m_buffer[m_end - 1] == '\r') continue;
            text = {m_buffer.get() + m_pos, m_end - m_pos};
            end = LineEnd::None;
            m_pos = m_end;
            return true;
        }
    }
}

// Reads a content held as a rewrite of a file below, line by line; at most
// `limit` lines (the lines checked so far, while the content is written).
class RewriteInput final : public InputFile {
public:
    // Members are set in order of declaration: the content must come first, since the base is
    // opened through it. The kind of line ends is copied here, as it stands for the lines up to
    // the limit.
    RewriteInput(std::shared_ptr<StoredContent> content, std::uint64_t limit)
        : m_content(std::move(content)),
          m_base(m_content->openBase()),
          m_limit(limit),
          m_ownEnds(m_content->m_ownEnds) {}

    // Gives fewer bytes than asked for only at the end of the content.
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t given = 0;
        while (given < size) {
            if (m_at == m_out.size()) {
                m_out.clear();
                m_at = 0;
                if (!produce()) break;
            }
            const std::size_t n = std::min(size - given, m_out.size() - m_at);
            std::memcpy(buffer + given, m_out.data() + m_at, n);
            m_at += n;
            given += n;
        }
        return given;
    }
    std::uint64_t length() const override { return m_content->m_size; }

private:
    bool produce() {
        const auto& replaced = m_content->m_replaced;
        const auto& ends = m_content->m_replacedEnds;
        const std::string_view texts = m_content->m_replacedText;
        while (m_out.size() < kBlock && m_line < m_limit) {
            std::string_view text;
            LineEnd end = LineEnd::None;
            // The file below changed after it was read: what was written from it is unknown.
            if (!m_base.next(text, end)) RaiseError(err::PathFileAccess);
            // Replaced line numbers are stored in ascending order, so one cursor moving along with
            // the lines finds them all.
            if (m_next < replaced.size() && replaced[m_next] == m_line) {
                // Replaced texts lie end to end, and `ends` holds where each stops: "ab" and "cde"
                // give ends 2 and 5, so the second is 3 bytes from offset 2.
                const std::size_t from = m_next == 0 ? 0 : ends[m_next - 1];
                text = texts.substr(from, ends[m_next] - from);
                ++m_next;
            }
            m_out.append(text).append(LineEndBytes(m_ownEnds ? end : LineEnd::CrLf));
            ++m_line;
        }
        return !m_out.empty();
    }

    std::shared_ptr<StoredContent> m_content;
    EndedLineReader m_base;
    std::uint64_t m_limit;
    bool m_ownEnds;
    std::uint64_t m_line = 0;
    std::size_t m_next = 0;  // the next replaced line
    std::string m_out;
    std::size_t m_at = 0;
};

namespace {

// Reads straight from the content's own string without copying it.
class BytesInput final : public InputFile {
public:
    explicit BytesInput(std::shared_ptr<StoredContent> content, const std::string& bytes)
        : m_content(std::move(content)), m_bytes(bytes) {}

    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, m_bytes.size() - m_offset);
        std::memcpy(buffer, m_bytes.data() + m_offset, n);
        m_offset += n;
        return n;
    }
    std::uint64_t length() const override { return m_bytes.size(); }

private:
    std::shared_ptr<StoredContent> m_content;  // keeps the bytes alive
    const std::string& m_bytes;
    std::size_t m_offset = 0;
};

}  // namespace

StoredContent::StoredContent() = default;

StoredContent::StoredContent(std::string bytes) : m_bytes(std::move(bytes)) {}

std::shared_ptr<StoredContent> StoredContent::Below(FileSystem& below, std::string path, std::string key) {
    auto content = std::make_shared<StoredContent>();
    content->m_kind = Kind::Below;
    content->m_below = &below;
    content->m_basePath = std::move(path);
    content->m_baseKey = std::move(key);
    content->m_sealed = true;
    return content;
}

// Opens the base at once and keeps it open for checking the lines as they are written. Its length
// is noted so that a later opening can tell that the file has changed.
std::shared_ptr<StoredContent> StoredContent::RewriteOf(FileSystem& below, std::string basePath, std::string baseKey) {
    auto content = std::make_shared<StoredContent>();
    content->m_below = &below;
    content->m_basePath = std::move(basePath);
    content->m_baseKey = std::move(baseKey);
    auto file = below.openRead(content->m_basePath);
    content->m_baseLength = file->length();
    content->m_base = std::make_unique<EndedLineReader>(std::move(file));
    content->m_kind = Kind::Rewrite;
    return content;
}

// The stored line numbers mean something only against the base they were made from; another length
// shows it is no longer that file.
std::unique_ptr<InputFile> StoredContent::openBase() const {
    auto file = m_below->openRead(m_basePath);
    if (file->length() != m_baseLength) RaiseError(err::PathFileAccess);
    return file;
}

void StoredContent::append(const char* data, std::size_t size) {
    if (size == 0) return;
    if (m_kind == Kind::Rewrite && !m_sealed) {
        appendToRewrite(data, size);
        return;
    }
    // Writing goes on after sealing: the base reader is gone, so the rewrite is first spelled out
    // as bytes and the new data follows.
    if (m_kind == Kind::Rewrite) becomeBytes({}, LineEnd::None);
    m_bytes.append(data, size);
}

// Blocks may be cut anywhere, even between CR and LF; the unfinished line waits in m_pending. With
// "ab\r" and then "\ncd", the first block leaves "ab\r" pending, the second completes "ab" with CR
// LF and leaves "cd".
void StoredContent::appendToRewrite(const char* data, std::size_t size) {
    m_size += size;
    const char* p = data;
    const char* const end = data + size;
    // A line begun in an earlier block: its end is found first.
    if (!m_pending.empty() && m_pending.back() == '\r') {
        m_pending.pop_back();
        const bool lf = *p == '\n';
        if (lf) ++p;
        const std::string current = std::move(m_pending);
        // A moved-from string has unspecified content, so it is emptied before it is used again.
        m_pending.clear();
        line(current, lf ? LineEnd::CrLf : LineEnd::Cr);
    } else if (!m_pending.empty()) {
        const char* q = FindLineEnd(p, end);
        m_pending.append(p, q);
        if (q == end) return;
        if (*q == '\r' && q + 1 == end) {
            m_pending.push_back('\r');
            return;
        }
        // q[1] is within the block: a CR as its last byte was put aside above.
        const LineEnd ends = *q == '\n' ? LineEnd::Lf : q[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        p = q + LineEndBytes(ends).size();
        const std::string current = std::move(m_pending);
        m_pending.clear();
        line(current, ends);
    }
    // The kind is tested again for each line, because line() may have turned the content into
    // bytes.
    while (m_kind == Kind::Rewrite && p < end) {
        const char* q = FindLineEnd(p, end);
        if (q == end || (*q == '\r' && q + 1 == end)) {
            // Ends in the next block (a CR may be followed by its LF there).
            m_pending.assign(p, end);
            return;
        }
        const LineEnd ends = *q == '\n' ? LineEnd::Lf : q[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        line({p, static_cast<std::size_t>(q - p)}, ends);
        p = q + LineEndBytes(ends).size();
    }
    // The line that did not fit is already in m_bytes; what follows it in this block is taken as
    // it is.
    if (m_kind != Kind::Rewrite) m_bytes.append(p, end);
}

// Two readings of the line ends are kept open: the same as the base's, or CR LF throughout. Over a
// base of LF lines, writing LF keeps the first and CR LF the second; LF and then CR LF fits
// neither and falls back to bytes.
void StoredContent::line(std::string_view text, LineEnd end) {
    std::string_view baseText;
    LineEnd baseEnd = LineEnd::None;
    if (!m_base->next(baseText, baseEnd)) {
        becomeBytes(text, end);
        return;
    }
    const bool own = m_ownEnds && end == baseEnd;
    const bool crLf = m_crLfEnds && end == LineEnd::CrLf;
    if (!own && !crLf) {
        becomeBytes(text, end);
        return;
    }
    if (text != baseText) {
        // Line numbers count from 0 and are added in order, as the rewrite reader needs.
        m_replaced.push_back(m_lines);
        m_replacedText.append(text);
        m_replacedEnds.push_back(m_replacedText.size());
    }
    if (baseEnd != LineEnd::CrLf) m_baseAllCrLf = false;
    // Set only once the line has been accepted: becomeBytes above must still see the line ends
    // that hold for the earlier lines.
    m_ownEnds = own;
    m_crLfEnds = crLf;
    ++m_lines;
}

// Spells out the accepted lines by reading the base from its start, so it costs a second pass over
// them. Called with an empty text and no line end, it adds nothing of its own.
void StoredContent::becomeBytes(std::string_view text, LineEnd end) {
    // The lines checked so far, as they were written, then the line that
    // did not fit; the caller appends what follows.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(m_size));
    {
        // The checking reader stands somewhere inside the base; the replay opens the file anew.
        m_base.reset();
        RewriteInput input(shared_from_this(), m_lines);
        char block[16 * 1024];
        while (const std::size_t n = input.read(block, sizeof block)) bytes.append(block, n);
    }
    bytes.append(text).append(LineEndBytes(end));
    m_pending.clear();
    // Dropped only after the replay, which takes the replaced lines from here.
    m_replaced = {};
    m_replacedEnds = {};
    m_replacedText = {};
    m_kind = Kind::Bytes;
    m_bytes = std::move(bytes);
    m_sealed = false;
}

// Calling it again does nothing. It may leave the content as bytes, so the kind has to be looked
// at after it, not before.
void StoredContent::seal() {
    if (m_kind != Kind::Rewrite || m_sealed) return;
    // The last line has no more blocks to wait for: a pending "x\r" is "x" ended by a lone CR, a
    // pending "x" a line without an end.
    if (!m_pending.empty()) {
        const bool cr = m_pending.back() == '\r';
        if (cr) m_pending.pop_back();
        const std::string last = std::move(m_pending);
        m_pending.clear();
        line(last, cr ? LineEnd::Cr : LineEnd::None);
        if (m_kind != Kind::Rewrite) return;
    }
    std::string_view rest;
    LineEnd restEnd = LineEnd::None;
    // The base goes on: the bytes written are not a rewrite of all of it.
    if (m_base->next(rest, restEnd)) {
        becomeBytes({}, LineEnd::None);
        return;
    }
    m_base.reset();
    m_sealed = true;
    // Held until the run ends, next to those of every other file: no slack.
    m_replaced.shrink_to_fit();
    m_replacedEnds.shrink_to_fit();
    m_replacedText.shrink_to_fit();
    // Prefer the base's own line ends: then a copy is a copy.
    if (m_ownEnds) m_crLfEnds = false;
}

std::unique_ptr<InputFile> StoredContent::open() {
    seal();
    switch (m_kind) {
    case Kind::Below: return m_below->openRead(m_basePath);
    case Kind::Rewrite: return std::make_unique<RewriteInput>(shared_from_this(), m_lines);
    case Kind::Bytes: break;
    }
    return std::make_unique<BytesInput>(shared_from_this(), m_bytes);
}

// Needs no sealing: m_size counts the bytes as they are appended, the pending line included.
std::uint64_t StoredContent::size() {
    switch (m_kind) {
    case Kind::Below: return m_below->fileLength(m_basePath);
    case Kind::Rewrite: return m_size;
    case Kind::Bytes: break;
    }
    return m_bytes.size();
}

std::string StoredContent::bytes() {
    if (m_kind == Kind::Bytes) return m_bytes;
    auto input = open();
    std::string out;
    out.reserve(static_cast<std::size_t>(input->length()));
    char block[16 * 1024];
    while (const std::size_t n = input->read(block, sizeof block)) out.append(block, n);
    return out;
}

// False for a content held as bytes, even if those bytes equal the file's: they are not compared
// here.
bool StoredContent::isCopyOfBelow(const std::string& key) {
    seal();
    if (m_kind == Kind::Below) return m_baseKey == key;
    return m_kind == Kind::Rewrite && m_baseKey == key && m_replaced.empty() && (m_ownEnds || m_baseAllCrLf);
}

// True only for a rewrite of this very file. When this and isCopyOfBelow are both false, as for
// plain bytes, the question is open and the contents themselves must be compared.
bool StoredContent::differsFromBelow(const std::string& key) {
    seal();
    return m_kind == Kind::Rewrite && m_baseKey == key && !isCopyOfBelow(key);
}

}  // namespace tulvex
