#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion_windows.h"
#include "conversion/old_name_renamer.h"

namespace tulvex {

// The component's version 1 names (searched, all lower case) and the version
// 2 names that take their place, entry by entry. No old name occurs inside
// another old name, nor in any letter case inside a new name, so a name once
// replaced is never found again.
inline constexpr std::array<std::string_view, 4> OldNames{"tulvex.popup", "tulvex.init", "tulvex.version",
                                                          "tulvex.tulvexmenustyle"};
inline constexpr std::array<std::string_view, 4> NewNames{"Tulvex2.PopUp", "Tulvex2.Init", "Tulvex2.Version",
                                                          "Tulvex2.TulvexMenuStyle"};

// The member's code part begins with the first line that starts with this,
// in exactly this letter case; the lines before it are the designer part.
inline constexpr std::string_view kCodePartMarker = "Attribute VB_Name";
inline bool OpensCodePart(std::string_view line) { return line.starts_with(kCodePartMarker); }

// The rewrite of one member's lines, fed in file order: old names are renamed
// from the code part's first line on. Inline, since it is asked for every
// line of a member.
class MemberLineRewriter {
public:
    // The new line, or nullptr when the line stays as it is; the result lives
    // here until the next call.
    const std::string* rewrite(std::string_view line) {
        if (!m_codePart && OpensCodePart(line)) m_codePart = true;
        return m_codePart && OldNameRenamer::mayHoldOldName(line) ? m_renamer.rename(line) : nullptr;
    }

private:
    OldNameRenamer m_renamer;
    bool m_codePart = false;
};

// What ConvertFile writes in place of the file `path`, made in memory (the
// restore compares a member with it); nothing when ConvertFile would leave
// the file as it is.
std::optional<std::string> ConvertedContent(const std::string& path);

// What ConvertFile did to a member. The numbers are the ones the rewriter has
// always reported (0, 1, 2), kept so that a result means the same wherever it
// is written down.
enum class ConvertResult : std::int32_t {
    MemberUnchanged = 0,
    MemberChanged = 1,
    ConversionStopped = 2,  // aborted, or a failure already reported
};

// The file bar's value after a line: the read position (whole units of 128
// bytes) as a percentage of the member's length, rounded half up. The byte
// position is a 32-bit number: beyond it, error 6.
std::int16_t FileBarValue(std::uint64_t position128, std::uint64_t length);

// FileBarValue for the read positions of one member, computed only where it
// changes. The value grows with the position and moves about once per
// percent, so after each computation the next position where it moves is
// estimated and checked on both sides; the positions before it reuse the
// value. Errors are raised at the same positions as by FileBarValue.
class FileBarValues {
public:
    explicit FileBarValues(std::uint64_t length) : m_length(length) {}

    std::int16_t at(std::uint64_t position128) {
        if (position128 < m_from || position128 >= m_validBelow) compute(position128);
        return m_value;
    }

private:
    void compute(std::uint64_t position128);
    std::uint64_t nextChange(std::uint64_t from) const;

    std::uint64_t m_length;
    // Every position in [m_from, m_validBelow) has m_value.
    std::uint64_t m_from = 0;
    std::uint64_t m_validBelow = 0;
    std::int16_t m_value = 0;
};

// Rewrites the old names in the code part of the member `folder` + `name`
// (folder empty or ending with a backslash) through a new temporary file of
// this run in the same folder (CreateTemporarySibling), drawing the file bar
// and pumping events after every line. The member is replaced only when a
// line changed and no abort was requested; a member that is a symbolic link
// stays one, and the file it names is replaced in that file's folder. No
// temporary file is left behind, whatever happens, and no file of another
// name is touched.
// A failure is reported (windows.reportError, naming the member) before
// ConversionStopped is returned.
// With `hashes`, the SHA-256 of the member as read and as written are taken
// on the way (set only for a member that was replaced). `target`, when given,
// is the member's final target as the caller has just asked the file layer
// (Files().finalTarget), so that the rewriter need not ask again.
struct ContentHashes {
    std::string original;
    std::string converted;
};
ConvertResult ConvertFile(ConversionWindows& windows, std::string folder, std::string name,
                          ContentHashes* hashes = nullptr, std::optional<std::string> target = std::nullopt);

}  // namespace tulvex
