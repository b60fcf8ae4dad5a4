/*
 * Remembers the open-file dialog's folder from one opening to the next and joins a bare file name
 * to it. opening() notes its choice in m_opened; closed() falls back on that note when the face
 * reports no folder, so each closed() belongs after its opening(). The folder then moves to
 * m_lastShown, which the next opening() tries after the project's own. File-system queries report
 * through an error_code, so a failed one leads to a fallback.
 */
#include "wizard/open_dialog_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tulvex {

namespace {

namespace fs = std::filesystem;

fs::path FromText(const std::string& native) {
#ifdef _WIN32
    // A plain char string would be read in the system's code page here; char8_t marks the bytes as
    // UTF-8.
    return fs::path(std::u8string(native.begin(), native.end()));
#else
    return fs::path(native);
#endif
}

std::string ToText(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
#endif

// A folder without the separator at its end, but for a root ("/", "C:\").
std::string WithoutTrailingSeparator(std::string folder) {
    // "C:\" has a root of three characters and keeps its separator, since "C:" alone means that
    // drive's current folder.
    const std::size_t root = ToText(FromText(folder).root_path()).size();
    while (folder.size() > std::max<std::size_t>(root, 1) && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

// An internal path text (backslashes) as the system writes it.
std::string NativeOfInternal(std::string internal) {
#ifndef _WIN32
    std::replace(internal.begin(), internal.end(), '\\', '/');
#endif
    return internal;
}

std::string Absolute(const std::string& native) {
    if (native.empty()) return CurrentFolderText();
    std::error_code ec;
    const fs::path made = fs::absolute(FromText(native), ec);
    return ec ? native : ToText(made);
}

bool IsFullPath(const std::string& native) {
#ifdef _WIN32
    // "C:\x", "\\server\share", and "\x" or "C:x", which name their drive
    // and so are no name for the dialog's folder either.
    return (native.size() >= 2 && native[1] == ':') || (!native.empty() && IsSeparator(native.front()));
#else
    return !native.empty() && native.front() == '/';
#endif
}

}  // namespace

std::string ResolveInFolder(const std::string& answer, const std::string& shownFolder) {
    if (answer.empty() || IsFullPath(answer) || shownFolder.empty()) return answer;
    std::string joined = shownFolder;
    if (!IsSeparator(joined.back())) joined += kSeparator;
    return joined + answer;
}

bool IsExistingFolder(const std::string& native) {
    if (native.empty()) return false;
    std::error_code ec;
    return fs::is_directory(FromText(native), ec) && !ec;
}

std::string CurrentFolderText() {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string() : WithoutTrailingSeparator(ToText(current));
}

std::string OpenDialogFolder::opening(bool projectLoaded, const std::string& projectFolder) {
    // Empty means that no candidate was taken yet; an earlier opening's folder left here would
    // block the fallbacks below.
    m_opened.clear();
    if (projectLoaded) {
        // With the current folder "/home/u", "sub\" becomes "sub/", then "/home/u/sub/", then
        // "/home/u/sub".
        const std::string folder = WithoutTrailingSeparator(Absolute(NativeOfInternal(projectFolder)));
        if (IsExistingFolder(folder)) m_opened = folder;
    }
    if (m_opened.empty() && IsExistingFolder(m_lastShown)) m_opened = m_lastShown;
    if (m_opened.empty()) m_opened = CurrentFolderText();
    return m_opened;
}

std::string OpenDialogFolder::closed(const std::string& answer, const std::string& shownFolder) {
    const std::string shown = shownFolder.empty() ? m_opened : WithoutTrailingSeparator(Absolute(shownFolder));
    // A cancelled dialog is remembered too; an unknown folder leaves the earlier one in place.
    if (!shown.empty()) m_lastShown = shown;
    return ResolveInFolder(answer, shown);
}

}  // namespace tulvex
