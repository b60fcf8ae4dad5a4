/*
 * Splits unified diff text into one patch per file and replays a patch on a list of lines,
 * throwing at the first mismatch. ParsePatches checks hunk bodies against the header counts but
 * keeps the lines raw, so ApplyPatch parses the headers again and then checks positions and old
 * text. LinesOf cuts a whole text into the same line type, so it can supply both the input of
 * ApplyPatch and the expected outcome.
 */
#include "support/diff_applier.h"

#include <cstdio>
#include <stdexcept>

namespace tulvex::test {

namespace {

// Cuts at LF only, so a CR stays in the text. A final LF adds no empty line: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> SplitLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

struct Header {
    long oldStart = 0;
    long oldCount = 1;
    long newStart = 0;
    long newCount = 1;
};

Header ParseHeader(const std::string& line) {
    Header h;
    // "@@ -a[,b] +c[,d] @@"
    if (std::sscanf(line.c_str(), "@@ -%ld,%ld +%ld,%ld @@", &h.oldStart, &h.oldCount, &h.newStart, &h.newCount) == 4)
        return h;
    // A failed sscanf may already have stored some numbers, so each try starts from the defaults.
    // "@@ -3,2 +5 @@" fails the first form after three numbers and fits the third, leaving
    // newCount at 1.
    h = {};
    if (std::sscanf(line.c_str(), "@@ -%ld +%ld,%ld @@", &h.oldStart, &h.newStart, &h.newCount) == 3) return h;
    h = {};
    if (std::sscanf(line.c_str(), "@@ -%ld,%ld +%ld @@", &h.oldStart, &h.oldCount, &h.newStart) == 3) return h;
    h = {};
    if (std::sscanf(line.c_str(), "@@ -%ld +%ld @@", &h.oldStart, &h.newStart) == 2) return h;
    throw std::runtime_error("bad hunk header: " + line);
}

}  // namespace

std::vector<FilePatch> ParsePatches(const std::string& text, std::vector<std::string>* other) {
    const std::vector<std::string> lines = SplitLf(text);
    std::vector<FilePatch> patches;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].starts_with("--- ") && i + 1 < lines.size() && lines[i + 1].starts_with("+++ ")) {
            FilePatch patch;
            patch.from = lines[i].substr(4);
            patch.to = lines[i + 1].substr(4);
            i += 2;
            while (i < lines.size() && lines[i].starts_with("@@ ")) {
                const Header h = ParseHeader(lines[i]);
                patch.body.push_back(lines[i++]);
                long oldLeft = h.oldCount;
                long newLeft = h.newCount;
                // The counts decide where a hunk ends, not the look of a line: a removed "-- x" is
                // printed as "--- x" and must not pass for a file label. The backslash test still
                // takes a marker after the last counted line.
                while (i < lines.size() && (oldLeft > 0 || newLeft > 0 || lines[i].starts_with("\\"))) {
                    const std::string& l = lines[i];
                    if (l.starts_with(" ")) {
                        --oldLeft;
                        --newLeft;
                    } else if (l.starts_with("-")) {
                        --oldLeft;
                    } else if (l.starts_with("+")) {
                        --newLeft;
                    } else if (!l.starts_with("\\")) {
                        throw std::runtime_error("hunk shorter than its header says: " + l);
                    }
                    if (oldLeft < 0 || newLeft < 0) throw std::runtime_error("hunk longer than its header says");
                    patch.body.push_back(l);
                    ++i;
                }
                if (oldLeft > 0 || newLeft > 0) throw std::runtime_error("hunk cut short");
            }
            patches.push_back(std::move(patch));
        } else {
            if (other) other->push_back(lines[i]);
            ++i;
        }
    }
    return patches;
}

std::vector<PatchLine> ApplyPatch(const FilePatch& patch, const std::vector<PatchLine>& before) {
    std::vector<PatchLine> result;
    std::size_t pos = 0;  // next old line, 0-based
    char lastMark = 0;
    std::size_t lastOld = 0;
    for (const std::string& line : patch.body) {
        if (line.starts_with("@@ ")) {
            const Header h = ParseHeader(line);
            // With a count of 0 the header names the line before the gap, which already is the
            // 0-based index: "-5,0" gives 5, "-5,2" gives 4. Start 0 with a nonzero count wraps to
            // a huge value and fails the next check.
            const std::size_t start = static_cast<std::size_t>(h.oldCount == 0 ? h.oldStart : h.oldStart - 1);
            if (start < pos || start > before.size()) throw std::runtime_error("hunk out of place: " + line);
            while (pos < start) result.push_back(before[pos++]);
            // The unchanged lines before the hunk are copied by now, so the result's size is the
            // index of the next new line and includes the shifts of earlier hunks.
            const std::size_t newStart = static_cast<std::size_t>(h.newCount == 0 ? h.newStart : h.newStart - 1);
            if (newStart != result.size()) throw std::runtime_error("new start does not fit: " + line);
            continue;
        }
        const char mark = line[0];
        const std::string text = line.substr(1);
        // The marker belongs to the line before it: to both sides after ' ', to the old after '-',
        // to the new after '+'. `pos` has already moved on, hence `lastOld`.
        if (mark == '\\') {
            if (lastMark == ' ' || lastMark == '-') {
                if (before[lastOld].ended) throw std::runtime_error("old line does end: " + line);
            }
            if (lastMark == ' ' || lastMark == '+') result.back().ended = false;
            continue;
        }
        if (mark == ' ' || mark == '-') {
            if (pos >= before.size() || before[pos].text != text)
                throw std::runtime_error("old line not there: " + line);
            lastOld = pos;
            if (mark == ' ') result.push_back({text, before[pos].ended});
            ++pos;
        } else if (mark == '+') {
            result.push_back({text, true});
        } else {
            throw std::runtime_error("unknown hunk line: " + line);
        }
        lastMark = mark;
    }
    while (pos < before.size()) result.push_back(before[pos++]);
    return result;
}

// "a\r\nb\rc" gives "a" and "b" as ended and "c" as not ended; empty text gives no lines.
std::vector<PatchLine> LinesOf(const std::string& text) {
    std::vector<PatchLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back({text.substr(start, i - start), true});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back({text.substr(start), false});
    return lines;
}

}  // namespace tulvex::test
