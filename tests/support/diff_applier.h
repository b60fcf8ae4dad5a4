#pragma once

#include <string>
#include <vector>

// A small, strict reader of unified diffs, independent of the tool's writer,
// to prove that what the tool prints really turns the old text into the new.
namespace tulvex::test {

struct PatchLine {
    std::string text;
    bool ended = true;  // false: "\ No newline at end of file" followed it

    bool operator==(const PatchLine&) const = default;
};

struct FilePatch {
    std::string from;               // label after "--- "
    std::string to;                 // label after "+++ "
    std::vector<std::string> body;  // hunk lines as printed
};

// The file patches in the text, in order; lines outside them (notes, the
// summary) are returned in `other`.
std::vector<FilePatch> ParsePatches(const std::string& text, std::vector<std::string>* other = nullptr);

// Applies one file's hunks to its old lines. Throws std::runtime_error when a
// hunk does not fit (wrong header counts, context or removed lines that are
// not there, hunks out of order).
std::vector<PatchLine> ApplyPatch(const FilePatch& patch, const std::vector<PatchLine>& before);

// Lines as the tool's diff sees them: CR LF, LF or CR end a line.
std::vector<PatchLine> LinesOf(const std::string& text);

}  // namespace tulvex::test
