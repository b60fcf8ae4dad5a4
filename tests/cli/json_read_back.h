#pragma once

#include <cctype>
#include <string>

namespace tulvex::test {

// Reads a file name back from a JSON document of the tool: "\xNN" is that
// byte, a doubled backslash before "xNN" is a literal one.
inline std::string ReadBackFileName(const std::string& escaped) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped.compare(i, 3, "\\\\x") == 0 && i + 4 < escaped.size() && hex(escaped[i + 3]) &&
            hex(escaped[i + 4])) {
            out += escaped.substr(i + 1, 4);
            i += 5;
        } else if (escaped.compare(i, 2, "\\x") == 0 && i + 3 < escaped.size() && hex(escaped[i + 2]) &&
                   hex(escaped[i + 3])) {
            out += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
            i += 4;
        } else {
            out += escaped[i++];
        }
    }
    return out;
}

}  // namespace tulvex::test
