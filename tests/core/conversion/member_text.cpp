/*
 * Builds test inputs out of existing text, either by changing letter case in a repeatable pattern
 * or by editing it line by line.
 */
#include "member_text.h"

#include <cctype>

namespace tulvex::test {

std::string MixedCase(const std::string& text, unsigned seed) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (!std::isalpha(c)) continue;
        // Since 7 leaves 1 when divided by 3, every third position is upper case and the seed
        // shifts which: "tulvex" gives "TulVex" for 0 and "tuLveX" for 1.
        out[i] = static_cast<char>(((i * 7 + seed) % 3 == 0) ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

std::string EditLines(const std::string& bytes,
                      const std::function<std::string(const std::string& line, std::size_t index)>& edit) {
    std::string out;
    std::size_t index = 0;
    std::size_t start = 0;
    // Empty text makes no call to `edit`, and a final line end adds no empty line after it.
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        std::size_t next = end;
        if (next < bytes.size())
            next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
        out += edit(bytes.substr(start, end - start), index++);
        out += bytes.substr(end, next - end);
        start = next;
    }
    return out;
}

}  // namespace tulvex::test
