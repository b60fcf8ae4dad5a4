#include "conversion/restore_contents.h"

#include <optional>
#include <string_view>

#include "conversion/convert_file.h"
#include "conversion/file_helpers.h"
#include "conversion/run_steps.h"
#include "platform/byte_scan.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "platform/text.h"

namespace tulvex::restore {

namespace {

// UsesNewNames, fed block by block, so that a member's size costs no memory.
//
// Most lines hold no "tulvex2." at all: in the code part a block's whole
// lines are looked at byte by byte only where a dot follows that stem, as
// the rewriter finds its stems; the line that runs on into the next block
// and the one continued from the last are followed byte by byte.
class NewNameScan {
public:
    explicit NewNameScan(const CodePage& page) : m_page(page) {}

    void feed(const char* data, std::size_t size) {
        const char* p = data;
        const char* const end = data + size;
        while (p != end && !m_found) {
            if (!m_codePart) {
                p = designerPart(p, end);
                continue;
            }
            // The line continued from the last block, to its end.
            while (p != end && !IsLineEnd(*p) && !m_found) step(static_cast<unsigned char>(*p++));
            if (p == end || m_found) return;
            // The last line end of the block: the lines before it are whole.
            const char* last = end - 1;
            while (!IsLineEnd(*last)) --last;
            wholeLines(p, last + 1);
            if (m_found) return;
            for (p = last; p != end && !m_found; ++p) step(static_cast<unsigned char>(*p));
        }
    }
    bool found() const { return m_found; }

private:
    static constexpr std::string_view kStem = "tulvex2.";
    static constexpr std::string_view kRests[] = {"popup", "init", "version", "tulvexmenustyle"};
    static constexpr std::size_t kNotAtLineStart = std::string_view::npos;

    static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

    // Before the code part only a line opening it matters: each line is
    // looked at from its start until it differs from the marker.
    const char* designerPart(const char* p, const char* end) {
        while (p != end && !m_codePart) {
            if (IsLineEnd(*p)) {
                m_marker = 0;
                ++p;
                continue;
            }
            if (m_marker == kNotAtLineStart) {
                p = FindLineEnd(p, end);
                continue;
            }
            if (*p != kCodePartMarker[m_marker]) {
                m_marker = kNotAtLineStart;
                continue;
            }
            ++p;
            if (++m_marker == kCodePartMarker.size()) {
                m_codePart = true;
                newLine();
            }
        }
        return p;
    }

    // [begin, end) begins and ends with a line end: only a line holding a
    // stem before a dot is followed byte by byte, from its start.
    void wholeLines(const char* begin, const char* end) {
        constexpr std::size_t beforeDot = kStem.size() - 1;
        const char* from = begin;
        for (const char* dot = FindByte(from, end, '.'); dot != end; dot = FindByte(dot + 1, end, '.')) {
            if (dot - begin < static_cast<std::ptrdiff_t>(beforeDot)) continue;
            bool stem = true;
            for (std::size_t i = 0; i < beforeDot && stem; ++i) stem = LowerAscii(dot[i - beforeDot]) == kStem[i];
            if (!stem) continue;
            const char* lineStart = dot;
            while (!IsLineEnd(lineStart[-1])) --lineStart;
            newLine();
            const char* p = lineStart;
            for (; !IsLineEnd(*p) && !m_found; ++p) step(static_cast<unsigned char>(*p));
            if (m_found) return;
            dot = p;
        }
        newLine();
    }

    void newLine() {
        m_inString = m_inComment = m_trail = false;
        restart();
    }

    void step(unsigned char byte) {
        if (byte == '\r' || byte == '\n') {
            newLine();
            return;
        }
        if (m_inComment) return;
        if (m_trail) {
            // The second byte of a double-byte character begins nothing.
            m_trail = false;
            restart();
            return;
        }
        if (m_page.doubleByte() && m_page.isLeadByte(byte)) {
            m_trail = true;
            restart();
            return;
        }
        if (byte == '"') {
            m_inString = !m_inString;
        } else if (byte == '\'' && !m_inString) {
            m_inComment = true;
            return;
        }
        match(LowerAscii(static_cast<char>(byte)));
    }

    void restart() {
        m_stem = 0;
        m_rest.clear();
        m_inRest = false;
    }

    void match(char c) {
        // After a whole stem, the rest of a name; the stem is looked for
        // meanwhile as well, as a rest may begin like it ("tulvexmenustyle").
        if (m_inRest) {
            m_rest += c;
            bool prefix = false;
            for (const std::string_view rest : kRests) {
                if (rest == m_rest) {
                    m_found = true;
                    return;
                }
                prefix = prefix || rest.starts_with(m_rest);
            }
            if (!prefix) {
                m_inRest = false;
                m_rest.clear();
            }
        }
        // No step of the stem repeats its beginning, so a mismatch starts over.
        if (c == kStem[m_stem]) {
            if (++m_stem == kStem.size()) {
                m_stem = 0;
                m_inRest = true;
                m_rest.clear();
            }
        } else {
            m_stem = c == kStem[0] ? 1 : 0;
        }
    }

    const CodePage& m_page;
    bool m_found = false;
    bool m_codePart = false;
    std::size_t m_marker = 0;
    bool m_inString = false;
    bool m_inComment = false;
    bool m_trail = false;
    std::size_t m_stem = 0;
    bool m_inRest = false;
    std::string m_rest;
};

}  // namespace

FileContent ReadContent(const std::string& path, bool scan) {
    const auto file = Files().openRead(path);
    Sha256 hash;
    std::optional<NewNameScan> names;
    if (scan) names.emplace(RunCodePage());
    FileBlock block;
    while (const std::size_t n = file->read(block.data(), FileBlock::kSize)) {
        hash.update(block.data(), n);
        if (names) names->feed(block.data(), n);
    }
    return {hash.hexDigest(), names && names->found()};
}

std::string HashOfFile(const std::string& path) { return ReadContent(path, false).hash; }

bool UsesNewNames(const std::string& path) {
    const auto file = Files().openRead(path);
    NewNameScan names(RunCodePage());
    FileBlock block;
    while (!names.found()) {
        const std::size_t n = file->read(block.data(), FileBlock::kSize);
        if (n == 0) break;
        names.feed(block.data(), n);
    }
    return names.found();
}

std::string ConvertedHashOf(const std::string& path) {
    LineReader reader(path);
    Sha256 own;
    reader.hashInto(&own);
    MemberLineRewriter rewriter;
    Sha256 converted;
    bool changed = false;
    while (!reader.atEnd()) {
        const std::string_view line = reader.readLineView();
        const std::string* renamed = rewriter.rewrite(line);
        changed = changed || renamed;
        const std::string_view text = renamed ? std::string_view(*renamed) : line;
        converted.update(text.data(), text.size());
        converted.update("\r\n", 2);
    }
    return changed ? converted.hexDigest() : own.hexDigest();
}

bool BackupFolders::ownFolder(const std::string& folder) {
    const auto [at, added] = m_own.emplace(folder, false);
    if (added) {
        const std::string bare = folder.substr(0, folder.size() - 1);
        try {
            at->second = Files().finalTarget(bare) == bare;
        } catch (const RunError&) {
            at->second = false;
        }
    }
    return at->second;
}

bool IsOrdinaryCopy(const std::string& copy, BackupFolders& folders) {
    try {
        return !copy.empty() && Files().isFile(copy) && Files().finalTarget(copy) == copy &&
               folders.ownFolder(FolderOf(copy));
    } catch (const RunError&) {
        return false;
    }
}

// Only ordinary files are read or replaced: a pipe or a folder under the
// file's name is refused as a run refuses it.
bool StillThere(const std::string& path) {
    if (FileExists(path)) return true;
    if (IsFolderOrDevice(path)) RaiseError(err::PathFileAccess);
    return false;
}
}  // namespace tulvex::restore
