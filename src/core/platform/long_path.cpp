/*
 * Rewrites Windows paths as text; only AbsoluteNormalPath may also consult the current folder.
 * ExtendedLengthPath splits off a drive or share root, folds the remaining names on a stack and
 * joins them again. WithoutExtendedPrefix takes the prefix off, and WorkedOutPath combines the two
 * to get a plain path with its steps resolved. Nothing is kept between calls.
 */
#include "platform/long_path.h"

#include <vector>

namespace tulvex {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, must match exactly.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        char b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

std::size_t NextSeparator(std::string_view text, std::size_t from) {
    while (from < text.size() && !IsSeparator(text[from])) ++from;
    return from;
}

}  // namespace

std::optional<std::string> ExtendedLengthPath(std::string_view path) {
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) return std::string(path);

    std::string root;
    std::string_view rest;
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
        root = "\\\\?\\";
        root += path.substr(0, 2);
        root += '\\';
        rest = path.substr(3);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // The server and the share are the root a ".." never climbs above.
        const std::size_t serverEnd = NextSeparator(path, 2);
        const std::string_view server = path.substr(2, serverEnd - 2);
        // Spellings such as "//?/C:/x" miss the check at the top, which wants backslashes, and end
        // here instead of being taken for a server named "?".
        if (server.empty() || server == "?" || server == "." || serverEnd >= path.size()) return std::nullopt;
        const std::size_t shareEnd = NextSeparator(path, serverEnd + 1);
        const std::string_view share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
        if (share.empty()) return std::nullopt;
        root = "\\\\?\\UNC\\";
        root += server;
        root += '\\';
        root += share;
        root += '\\';
        rest = shareEnd < path.size() ? path.substr(shareEnd + 1) : std::string_view();
    } else {
        return std::nullopt;
    }

    std::vector<std::string_view> names;
    bool lastWasName = false;
    // For "C:/a/./b/../c. " the stack goes a, then a b, then a, then a "c. "; the trim below makes
    // the result "\\?\C:\a\c". A ".." on an empty stack does nothing, which keeps the root whole.
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = NextSeparator(rest, at);
        const std::string_view name = rest.substr(at, end - at);
        lastWasName = false;
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
            lastWasName = true;
        }
        at = end + 1;
    }
    const bool endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
    // Only a name that ends the text is trimmed: "C:\a.\b\.." keeps the dot of "a.". A last name
    // of dots alone, such as "...", vanishes.
    if (lastWasName && !endsWithSeparator) {
        std::string_view& last = names.back();
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.remove_suffix(1);
        if (last.empty()) names.pop_back();
    }

    std::string result = std::move(root);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) result += '\\';
        result += names[i];
    }
    // The root already ends with a backslash, so without names none is added.
    if (endsWithSeparator && !names.empty()) result += '\\';
    return result;
}

std::string WorkedOutPath(std::string_view path) {
    // The prefix has to go first, because ExtendedLengthPath returns prefixed paths untouched:
    // only so does "\\?\C:\a\..\b" become "C:\b".
    const std::string plain = WithoutExtendedPrefix(path);
    const std::optional<std::string> extended = ExtendedLengthPath(plain);
    return extended ? WithoutExtendedPrefix(*extended) : plain;
}

std::filesystem::path AbsoluteNormalPath(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
#ifdef _WIN32
    const std::u8string text = path.u8string();
    const std::string plain(text.begin(), text.end());
    if (plain.size() >= 2 && IsSeparator(plain[0]) && IsSeparator(plain[1])) {
        const std::string normal = WorkedOutPath(plain);
        return std::filesystem::path(std::u8string(normal.begin(), normal.end()));
    }
#endif
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

std::string WithoutExtendedPrefix(std::string_view path) {
    // Skips seven of the eight prefix characters; the last backslash becomes the second of the two
    // that start a network path.
    if (StartsWithIgnoringCase(path, "\\\\?\\UNC\\")) return "\\" + std::string(path.substr(7));
    if (path.starts_with("\\\\?\\")) return std::string(path.substr(4));
    return std::string(path);
}

}  // namespace tulvex
