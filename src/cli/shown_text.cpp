#include "cli/shown_text.h"

#include "platform/paths.h"
#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex::cli {

namespace {

// How many bytes the character at `i` takes when it may be shown as it is;
// 0 when its bytes are to be escaped.
std::size_t PlainLength(std::string_view text, std::size_t i, KeepControls keep) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') return keep == KeepControls::None ? 0 : 1;
    if (b == '\t') return keep == KeepControls::LineFeedsAndTabs ? 1 : 0;
    if (b < 0x20 || b == 0x7F) return 0;
    if (b < 0x80) return 1;
    const std::size_t length = Utf8CharacterAt(text, i);
    if (length == 0) return 0;
    // U+0080-U+009F: the C1 controls, which some terminals obey.
    if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

}  // namespace

std::string EscapeControls(std::string_view text, KeepControls keep) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = PlainLength(text, i, keep);
        if (length == 0) {
            // One byte at a time: the rest of a broken sequence may be a
            // character of its own.
            AppendEscape(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (text[i] == '\\') {
            const std::size_t next = i + 1;
            const bool startsEscape =
                next < text.size() && (text[next] == 'x' || text[next] == '\\' || PlainLength(text, next, keep) == 0);
            out += startsEscape ? "\\\\" : "\\";
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string Shown(Stream stream, std::string_view text, KeepControls keep) {
    return IsTerminal(stream) ? EscapeControls(text, keep) : std::string(text);
}

std::string NativeText(const std::string& internal) {
    try {
        const std::u8string text = NativePath(internal).u8string();
        return std::string(text.begin(), text.end());
    } catch (const RunError&) {
        return internal;
    }
}

}  // namespace tulvex::cli
