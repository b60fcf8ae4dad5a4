#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tulvex {

// The project file's reference to the version 2 type library.
inline constexpr std::string_view kTulvex2ReferenceLine =
    R"(Reference=*\G{5B8E1D27-3C94-4A6F-9D02-E7A15C68B3F0}#1.0#0#C:\Windows\System32\Tulvex2.dll#Kornmark Tulvex 2.0)";

// What the reference update finds in a project text.
enum class ReferenceState {
    AlreadyVersion2,  // names the version 2 library: left alone
    NoReferences,     // no "Reference=" at all: left alone
    NoOldReference,   // references, but none of the version 1 library followed by the field separator
    OldReference,     // a reference line to replace or to add to
};
ReferenceState ProjectReferenceState(std::string_view projectText);

// The project text with its version 1 reference upgraded, or nothing when the
// file is to stay untouched (it names the version 2 library already, or has
// no reference at all). Every line holding the old library followed by the
// field separator gets the new reference line in its place (`allTicked`) or
// directly above it; lines are cut at CR LF, a lone LF or a lone CR and all
// end in CR LF afterwards, behind a UTF-8 byte order mark that stays in
// front. A text with references but without such a line comes back as it is,
// with CR LF added only when it names the old library and lacks a final line
// end.
std::optional<std::string> UpdatedProjectText(std::string_view projectText, bool allTicked);

// A project text in the form that keeps both references, as UpdatedProjectText
// writes it with some members ticked (every line ending in CR LF), in the form
// that names the new library alone: every line that holds the old library
// followed by the field separator goes. So it is the text the update with
// every member ticked makes of the same original.
std::string WithoutOldReferences(std::string_view bothText);

// Writes the updated text over the project file in one atomic step; leaves
// the file alone when there is nothing to update. True when the file's
// content changed (a text written back as it was is no change). Errors pass
// to the caller.
bool UpdateProjectReference(const std::string& projectPath, std::string_view projectText, bool allTicked);

}  // namespace tulvex
