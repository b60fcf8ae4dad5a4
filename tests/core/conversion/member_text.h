#pragma once

#include <string>
#include <vector>

// An independent statement, for the tests, of what rewriting a member does to
// its bytes, written without the engine's helpers so that a fault shared by
// both cannot hide.
namespace tulvex::test {

// The lines of a file: cut at CR LF, a lone LF or a lone CR; a last line
// without a line end counts, an empty rest after the last line end does not.
std::vector<std::string> MemberLines(const std::string& bytes);

// The member's bytes after the rewrite: from the first line that begins with
// "Attribute VB_Name" on, each old name in turn replaced in any letter case;
// every line followed by CR LF. `changed` tells whether any name was found.
std::string RewrittenMember(const std::string& bytes, bool* changed = nullptr);

// The text with its ASCII letters in a mixed case chosen by `seed`.
std::string MixedCase(const std::string& text, unsigned seed);

}  // namespace tulvex::test
