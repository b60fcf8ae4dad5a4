#pragma once

#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace tulvex::cli {

// Control characters that may stay as they are in a text shown on a terminal.
enum class KeepControls {
    None,
    LineFeeds,         // texts of several lines (messages)
    LineFeedsAndTabs,  // file contents (the dry run's diff)
};

// The text as a terminal may show it: a file name cannot move the cursor,
// clear the screen or set the window title. Every control character (bytes
// 0x00-0x1F and 0x7F, and U+0080-U+009F) and every byte that is no part of a
// UTF-8 character (by the full rules, Utf8CharacterAt) is shown as "\x" and two lower-case hex digits, one escape
// per byte ("\x1b", "\xc2\x9b"). A backslash is shown doubled only where it
// would otherwise start such an escape or a doubled one: before an "x",
// another backslash or an escaped character. Everything else passes
// unchanged, so "Module\modMenü.bas" reads as it is, and each shown text
// reads back to exactly one original.
std::string EscapeControls(std::string_view text, KeepControls keep);

// The text as it is to be written to the stream: control characters escaped
// when the stream is a terminal, the bytes unchanged otherwise (scripts read
// them).
std::string Shown(Stream stream, std::string_view text, KeepControls keep);

// The native path of an internal path, as UTF-8 bytes; the path as given
// when it names nothing on this system.
std::string NativeText(const std::string& internal);

}  // namespace tulvex::cli
