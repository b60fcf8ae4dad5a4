/*
 * Converts between the program's backslash path texts and the file system's own paths, and splits
 * such texts at their last backslash. Outside Windows, NativePath tries the path as written first
 * and only then repairs letter case one component at a time, listing a folder only for a component
 * that is missing.
 */
#include "platform/paths.h"

#include <algorithm>
#include <vector>

#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

bool IsDriveOrNetworkPath(const std::string& p) {
    const bool drive = p.size() >= 2 && p[1] == ':' &&
                       ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    const bool network = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
    return drive || network;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    // The link itself is examined, so a symbolic link whose target is gone still counts as
    // existing; a failed query counts as absent.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, first in
// byte order; empty when there is none.
std::string FindIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return {};
    const std::string wanted = LowerCase(name);
    std::vector<std::string> matches;
    for (const auto& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (LowerCase(candidate) == wanted) matches.push_back(std::move(candidate));
    }
    if (matches.empty()) return {};
    // Directory order is unspecified, so the smallest name is taken to give the same answer on
    // each run.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace
#endif

fs::path NativePath(const std::string& internal) {
#ifdef _WIN32
    return fs::path(std::u8string(internal.begin(), internal.end()));
#else
    if (IsDriveOrNetworkPath(internal)) RaiseError(err::PathNotFound);
    std::string text = internal;
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path exact(text);
    if (text.empty() || Exists(exact)) return exact;

    // Walk the components; keep each one that exists as written, otherwise
    // take the entry that matches it ignoring case, if any.
    fs::path resolved;
    bool first = true;
    // With proj/main.frm on disk, "Proj\Main.FRM" first resolves to "proj", then to
    // "proj/main.frm". A component without a match stays as written, so the path of a file yet to
    // be created keeps its spelling.
    for (const auto& part : exact) {
        const std::string name = part.string();
        fs::path next = first ? part : resolved / part;
        if (first && exact.has_root_directory()) {
            resolved = part;
            first = false;
            continue;
        }
        first = false;
        if (name.empty() || name == "." || name == ".." || Exists(next)) {
            resolved = std::move(next);
            continue;
        }
        const std::string match = FindIgnoringCase(resolved, name);
        resolved = match.empty() ? std::move(next) : resolved / match;
    }
    return resolved;
#endif
}

std::string InternalPath(const std::string& native) {
    std::string text = native;
#ifndef _WIN32
    std::replace(text.begin(), text.end(), '/', '\\');
#endif
    return text;
}

std::string FolderOf(const std::string& internal) {
    // The position counts from 1, so it is also the length up to the backslash: "a\b.frm" gives 2,
    // hence "a\" here and "b.frm" in NameOf.
    const auto at = InStrRev(internal, "\\");
    return internal.substr(0, at);
}

std::string NameOf(const std::string& internal) {
    const auto at = InStrRev(internal, "\\");
    return internal.substr(at);
}

}  // namespace tulvex
