#include "platform/paths.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/file_system.h"
#include "platform/long_path.h"
#include "platform/run_error.h"
#include "platform/text.h"

#ifndef _WIN32
// The remembered folder listings behind lookups ignoring case: POSIX only.
#include "platform/folder_names.h"
#endif

namespace tulvex {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace
#endif

fs::path ResolveIgnoringCase(const std::string& internal, const std::function<bool(const fs::path&)>& exists,
                             const std::function<std::string(const fs::path&, const std::string&)>& findIgnoringCase,
                             const std::function<std::optional<std::string>(const std::string&)>& lookUpRemembered) {
    // The system cuts a name at a NUL: it would name another file.
    if (internal.find('\0') != std::string::npos) RaiseError(err::BadFileNameOrNumber);
    if (IsDriveOrNetworkPath(internal)) RaiseError(err::PathNotFound);
    std::string text = internal;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty()) return {};
    if (lookUpRemembered) {
        if (auto remembered = lookUpRemembered(text)) return fs::path(std::move(*remembered));
    }
    fs::path exact(text);
    if (exists(exact)) return exact;

    // Most often only the last name is new (a file about to be made): its
    // folder exists as written and the walk can start there.
    const std::string last = exact.filename().string();
    if (exact.has_parent_path() && !last.empty() && last != "." && last != ".." && exists(exact.parent_path())) {
        const std::string match = findIgnoringCase(exact.parent_path(), last);
        return match.empty() ? exact : exact.parent_path() / match;
    }

    fs::path resolved;
    bool first = true;
    for (const auto& part : exact) {
        const std::string name = part.string();
        fs::path next = first ? part : resolved / part;
        if (first && exact.has_root_directory()) {
            resolved = part;
            first = false;
            continue;
        }
        first = false;
        if (name.empty() || name == "." || name == ".." || exists(next)) {
            resolved = std::move(next);
            continue;
        }
        const std::string match = findIgnoringCase(resolved, name);
        resolved = match.empty() ? std::move(next) : resolved / match;
    }
    return resolved;
}

fs::path NativePath(const std::string& internal) { return LookUpNativePath(internal).path; }

fs::path NativePathAsWritten(const std::string& internal) {
#ifdef _WIN32
    return NativePath(internal);
#else
    return ResolveIgnoringCase(internal, [](const fs::path&) { return true; }, {});
#endif
}

NativeLookup LookUpNativePath(const std::string& internal) {
    NativeLookup found;
#ifdef _WIN32
    found.path = fs::path(std::u8string(internal.begin(), internal.end()));
#else
    found.path = ResolveIgnoringCase(internal, Exists, FindNameIgnoringCase, [&found](const std::string& exact) {
        return LookUpRememberedName(exact, found.missing);
    });
#endif
    return found;
}

std::pair<fs::path, fs::path> NativePaths(const std::string& first, const std::string& second) {
#ifdef _WIN32
    return {NativePath(first), NativePath(second)};
#else
    bool answered = false;
    bool missing = false;
    fs::path secondPath = ResolveIgnoringCase(second, Exists, FindNameIgnoringCase, [&](const std::string& exact) {
        auto found = LookUpRememberedName(exact, missing);
        answered = found.has_value();
        return found;
    });
    if (!answered || FolderOf(first) != FolderOf(second)) return {NativePath(first), std::move(secondPath)};
    // The folder's listing was found current a moment ago, by this very lookup.
    fs::path firstPath = ResolveIgnoringCase(first, Exists, FindNameIgnoringCase, [&](const std::string& exact) {
        return LookUpNameInCheckedFolder(exact, missing);
    });
    return {std::move(firstPath), std::move(secondPath)};
#endif
}

std::string InternalPath(const std::string& native) {
    // Windows takes a slash for a backslash, and no name there holds one: a
    // project given as "Kunden/Kunden.vbp" has its folder in front of the
    // slash on both systems.
    std::string text = native;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::optional<std::string> AbsoluteInternalPath(const std::string& native) {
#ifdef _WIN32
    // The standard library (GCC 12) takes "\\server\share\x" for "\server\share\x"
    // on the current drive: network paths, and paths in the extended-length
    // form, are worked out here, as the system would.
    if (const std::string internal = InternalPath(native); internal.starts_with("\\\\")) return WorkedOutPath(internal);
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(std::u8string(native.begin(), native.end())), ec);
    if (ec) return std::nullopt;
    const std::u8string text = absolute.u8string();
    return InternalPath(std::string(text.begin(), text.end()));
#else
    std::string absolute = native;
    if (!native.starts_with('/')) {
        std::error_code ec;
        const std::string current = fs::current_path(ec).string();
        if (ec) return std::nullopt;
        absolute = current.ends_with('/') ? current + native : current + "/" + native;
    }
    if (absolute.find('\\') != std::string::npos) return std::nullopt;
    return InternalPath(absolute);
#endif
}

std::string AbsoluteInternal(const std::string& internal) {
#ifdef _WIN32
    // "C:x" and "\x" depend on the current drive and its folder: made absolute too.
    const bool drive =
        internal.size() >= 3 && internal[1] == ':' && internal[2] == '\\' && IsDriveOrNetworkPath(internal);
    if (drive || internal.starts_with("\\\\")) return internal;
    const std::u8string native(internal.begin(), internal.end());
    std::error_code ec;
    const fs::path made = fs::absolute(native.empty() ? fs::path(u8".") : fs::path(native), ec);
    if (ec) RaiseError(err::BadFileNameOrNumber);
    const std::u8string text = made.u8string();
    std::string result(text.begin(), text.end());
    if (internal.empty() && !result.ends_with('\\')) result += '\\';
    return result;
#else
    if (internal.starts_with('\\') || IsDriveOrNetworkPath(internal)) return internal;
    std::error_code ec;
    const auto current = AbsoluteInternalPath(fs::current_path(ec).string());
    if (ec || !current) RaiseError(err::BadFileNameOrNumber);
    return current->ends_with('\\') ? *current + internal : *current + "\\" + internal;
#endif
}

bool IsDriveOrNetworkPath(std::string_view internal) {
    const bool drive = internal.size() >= 2 && internal[1] == ':' &&
                       ((internal[0] >= 'A' && internal[0] <= 'Z') || (internal[0] >= 'a' && internal[0] <= 'z'));
    return drive || internal.starts_with("\\\\");
}

bool IsAbsoluteEntry(std::string_view entry) {
#ifdef _WIN32
    return entry.find("\\\\") != std::string_view::npos || entry.find(':') != std::string_view::npos;
#else
    return IsDriveOrNetworkPath(entry);
#endif
}

bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // The file layer's identities, which reach paths of any length (the
    // standard library's stop at the system's old limit of 260 characters).
    try {
        const std::optional<FileIdentity> first = RealFiles().identity(a);
        return first.has_value() && first == RealFiles().identity(b);
    } catch (const RunError&) {
        return false;
    }
#else
    try {
        std::error_code ec;
        // The system compares the files themselves (device and inode, or the
        // volume's file index), which no comparison of texts could.
        return fs::equivalent(NativePath(a), NativePath(b), ec) && !ec;
    } catch (const RunError&) {
        return false;
    }
#endif
}

std::string FolderOf(const std::string& internal) {
    const auto at = InStrRev(internal, "\\");
    return internal.substr(0, at);
}

std::string NameOf(const std::string& internal) {
    const auto at = InStrRev(internal, "\\");
    return internal.substr(at);
}

}  // namespace tulvex
