#pragma once

#include <string>
#include <vector>

// The filter of the open-file dialog, free of any toolkit so that both bodies
// of ShowOpenDialog (Windows' common dialog and our Qt layer) share it.
namespace tulvex {

// What the main window's open button asks for: a project, or a project group
// from which one project is then picked.
inline constexpr const char* kProjectDialogFilter = "Projektdatei (*.vbp)|*.vbp|Projektgruppe (*.vbg)|*.vbg";
inline constexpr const char* kProjectDialogTitle = "Projektdatei auswählen";

// The caller writes pairs of display text and pattern, each part ended by "|"
// (the last "|" may be missing). The common dialog wants each part ended by
// NUL and the list ended by an empty part: the result holds the parts with
// their NULs, and the terminator of the string (c_str) is the final NUL. An
// empty filter becomes a single NUL, an empty list.
inline std::string PrepareFilter(std::string filter) {
    if (filter.empty() || filter.back() != '|') filter += '|';
    for (char& c : filter) {
        if (c == '|') c = '\0';
    }
    return filter;
}

struct FilterPair {
    std::string display;
    std::string pattern;  // one or more patterns separated by ";"
};

// The pairs of a prepared filter up to the empty part that ends the list, as
// the common dialog reads them; a display text without its pattern is no pair.
inline std::vector<FilterPair> FilterPairs(const std::string& prepared) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start < prepared.size()) {
        const std::string::size_type end = prepared.find('\0', start);
        if (end == start) break;  // the empty part ends the list
        if (end == std::string::npos) {
            parts.push_back(prepared.substr(start));
            break;
        }
        parts.push_back(prepared.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FilterPair> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({parts[i], parts[i + 1]});
    return pairs;
}

// The pair as a name filter of Qt's file dialog, "display (pattern pattern)".
// A display text that already ends with its patterns in parentheses (the
// usual "Projektdatei (*.vbp)") is taken as it stands.
inline std::string NameFilterOf(const FilterPair& pair) {
    std::string patterns;
    std::string::size_type start = 0;
    while (start <= pair.pattern.size()) {
        std::string::size_type end = pair.pattern.find(';', start);
        if (end == std::string::npos) end = pair.pattern.size();
        std::string one = pair.pattern.substr(start, end - start);
        const auto first = one.find_first_not_of(' ');
        const auto last = one.find_last_not_of(' ');
        if (first != std::string::npos) {
            if (!patterns.empty()) patterns += ' ';
            patterns += one.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    const std::string suffix = "(" + patterns + ")";
    if (pair.display.size() >= suffix.size() &&
        pair.display.compare(pair.display.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return pair.display;
    }
    return pair.display + " " + suffix;
}

}  // namespace tulvex
