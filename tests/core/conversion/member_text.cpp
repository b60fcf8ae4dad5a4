#include "member_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tulvex::test {

namespace {

const std::array<std::pair<std::string, std::string>, 4> kRenames{{
    {"tulvex.popup", "Tulvex2.PopUp"},
    {"tulvex.init", "Tulvex2.Init"},
    {"tulvex.version", "Tulvex2.Version"},
    {"tulvex.tulvexmenustyle", "Tulvex2.TulvexMenuStyle"},
}};

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string::const_iterator FindFolded(const std::string& text, std::string::const_iterator from,
                                       const std::string& sought) {
    return std::search(from, text.end(), sought.begin(), sought.end(),
                       [](char a, char b) { return Fold(a) == Fold(b); });
}

}  // namespace

std::vector<std::string> MemberLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            current += c;
            open = true;
        }
    }
    if (open) lines.push_back(current);
    return lines;
}

std::string RewrittenMember(const std::string& bytes, bool* changed) {
    bool codePart = false;
    bool any = false;
    std::string out;
    for (std::string line : MemberLines(bytes)) {
        if (line.size() >= 17 && line.compare(0, 17, "Attribute VB_Name") == 0) codePart = true;
        if (codePart) {
            for (const auto& [oldName, newName] : kRenames) {
                std::string next;
                auto from = line.cbegin();
                for (auto at = FindFolded(line, from, oldName); at != line.cend();
                     at = FindFolded(line, from, oldName)) {
                    next.append(from, at);
                    next += newName;
                    from = at + static_cast<std::ptrdiff_t>(oldName.size());
                    any = true;
                }
                next.append(from, line.cend());
                line = std::move(next);
            }
        }
        out += line;
        out += "\r\n";
    }
    if (changed) *changed = any;
    return out;
}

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
