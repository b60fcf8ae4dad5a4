#include "member_text.h"

#include <cctype>

namespace tulvex::test {

std::string MixedCase(const std::string& text, unsigned seed) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (!std::isalpha(c)) continue;
        out[i] = static_cast<char>(((i * 7 + seed) % 3 == 0) ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

}  // namespace tulvex::test
