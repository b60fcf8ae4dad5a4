#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tulvex {

// How a line of a text ends; only the last line may end in nothing.
enum class LineEnd : std::uint8_t { None, CrLf, Lf, Cr };

std::string_view LineEndBytes(LineEnd end);

// Pulls the lines of a file one at a time, each with how it ends (CR LF, a
// lone LF and a lone CR each end a line), holding no more than a block and
// the current line.
class EndedLineReader {
public:
    explicit EndedLineReader(std::unique_ptr<InputFile> file);

    // The next line, false at the end; the text stays valid until the next call.
    bool next(std::string_view& text, LineEnd& end);

private:
    bool fill();

    std::unique_ptr<InputFile> m_file;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
};

// The bytes of a file in the dry run's view, kept in the cheapest form that
// still reads back exactly:
//   - bytes in memory;
//   - the file of the layer below, read when asked (what a file was before);
//   - a file written as a copy or a line-by-line rewrite of a file below:
//     only the lines whose text differs, and whether every line ends in
//     CR LF or as in that file. A member rewritten by a run or a backup copy
//     thus costs the changed lines, not the file, however large it is.
// The rewrite form is checked line by line while the bytes are written,
// reading the file below alongside; bytes that do not fit it (other lines,
// other line ends) turn the content into plain bytes on the spot, so the
// form is never guessed wrong, only sometimes not taken.
class StoredContent : public std::enable_shared_from_this<StoredContent> {
public:
    // Bytes in memory, open for appending.
    StoredContent();
    explicit StoredContent(std::string bytes);
    // The file `path` of `below` (an internal path), read when asked; `key`
    // is its identity in the view.
    static std::shared_ptr<StoredContent> Below(FileSystem& below, std::string path, std::string key);
    // Empty, open for appending, expected to be written as a copy or a
    // line rewrite of the file `basePath` of `below`, whose own identity
    // in the view is `baseKey`.
    static std::shared_ptr<StoredContent> RewriteOf(FileSystem& below, std::string basePath, std::string baseKey);

    StoredContent(const StoredContent&) = delete;
    StoredContent& operator=(const StoredContent&) = delete;

    void append(const char* data, std::size_t size);
    // No more bytes follow (reading seals it as well).
    void seal();

    std::unique_ptr<InputFile> open();
    std::uint64_t size();
    std::string bytes();

    // Whether the bytes are known, without reading, to be exactly those of
    // the file whose key is `key` below (a copy of it, or a rewrite that
    // changed nothing).
    bool isCopyOfBelow(const std::string& key);
    // Whether they are known, without reading, to differ from it.
    bool differsFromBelow(const std::string& key);
    // A file below, read as it is (Below).
    bool isBelowFile(const std::string& key) const { return m_kind == Kind::Below && m_baseKey == key; }

    // The form the bytes are held in, for tests and measurements.
    enum class Kind { Bytes, Below, Rewrite };
    Kind kind() const { return m_kind; }

private:
    friend class RewriteInput;

    void line(std::string_view text, LineEnd end);
    // The bytes do not fit the rewrite form: from here on, plain bytes.
    void becomeBytes(std::string_view text, LineEnd end);
    void appendToRewrite(const char* data, std::size_t size);
    std::unique_ptr<InputFile> openBase() const;

    Kind m_kind = Kind::Bytes;
    std::string m_bytes;
    FileSystem* m_below = nullptr;
    std::string m_basePath;
    std::string m_baseKey;
    std::uint64_t m_baseLength = 0;

    // The rewrite form.
    // The lines whose text differs, in order, and their texts one after
    // another in m_replacedText, each ending at its m_replacedEnds: one
    // allocation for all instead of one a line.
    std::vector<std::uint64_t> m_replaced;
    std::vector<std::size_t> m_replacedEnds;
    std::string m_replacedText;
    std::uint64_t m_lines = 0;
    std::uint64_t m_size = 0;
    bool m_ownEnds = true;   // so far every line ends as in the base
    bool m_crLfEnds = true;  // so far every line ends in CR LF
    bool m_baseAllCrLf = true;
    bool m_sealed = false;
    // While written: the base, read alongside, and the bytes of a line
    // that has not ended yet.
    std::unique_ptr<EndedLineReader> m_base;
    std::string m_pending;
};

}  // namespace tulvex
