#include "cli/html_markup.h"

#include "platform/numbers.h"
#include "platform/text.h"

namespace tulvex::cli {

namespace {

void AppendHexByte(std::string& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
}

}  // namespace

Markup Html(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t c = 0;
        // The one decision of what is UTF-8 (text.h): an XML parser refuses a
        // surrogate, an overlong form or a cut sequence as the JSON writer does.
        const std::size_t length = Utf8CharacterAt(bytes, i, c);
        if (length == 0) {
            AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        const std::size_t start = i;
        i += length;
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
            AppendHexByte(out, static_cast<unsigned char>(c));
            continue;
        }
        if (c == 0xfffe || c == 0xffff) {
            out += "\xef\xbf\xbd";  // U+FFFD: the two are no characters in XML
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.append(bytes, start, length);
        }
    }
    return Markup(std::move(out));
}

Markup Number(std::int64_t n) { return Markup(Str(n)); }

}  // namespace tulvex::cli
