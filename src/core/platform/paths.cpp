#include "platform/paths.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#endif

#include "platform/run_error.h"
#include "platform/text.h"

namespace tulvex {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The folder part of a slash-separated path as the listings' key ("." for
// none) and the last name.
std::pair<std::string, std::string_view> Split(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", path};
    return {std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)), path.substr(slash + 1)};
}

// The names of the folders that lookups ignoring case went through, so that a
// run over a folder of a thousand members does not read the folder again for
// every name that does not exist as written (each temporary file is one).
// An entry is trusted while the folder's change time is what it was when the
// entry was made or last brought up to date; the file layer reports its own
// creations and removals, which keep the entry current. A listing whose
// folder another program changed only a moment ago is not kept: the change
// time may not move for a change that follows within the file system's
// clock tick.
class FolderNames {
public:
    // The entry of `folder` equal to `name` ignoring ASCII case, first in
    // byte order; empty when there is none.
    std::string find(const fs::path& folder, const std::string& name) {
        const std::string key = folder.empty() ? "." : folder.string();
        Listing* listing = current(key);
        if (!listing) {
            Listing fresh;
            if (!stamp(key, fresh.stamp) || !read(key, fresh.names)) return {};
            if (isSettled(fresh.stamp) || isOurs(key, fresh.stamp)) {
                if (m_listings.size() >= kMaxFolders) m_listings.clear();
                listing = &(m_listings[key] = std::move(fresh));
            } else {
                return first(fresh.names, name);
            }
        }
        return first(listing->names, name);
    }

    void noteAdded(const fs::path& file) {
        const auto [folder, name] = Split(file.native());
        update(folder, {{std::string(name), true}});
    }
    void noteRemoved(const fs::path& file) {
        const auto [folder, name] = Split(file.native());
        update(folder, {{std::string(name), false}});
    }
    void noteMoved(const fs::path& from, const fs::path& to) {
        const auto [fromFolder, fromName] = Split(from.native());
        const auto [toFolder, toName] = Split(to.native());
        if (fromFolder == toFolder) {
            update(fromFolder, {{std::string(fromName), false}, {std::string(toName), true}});
        } else {
            noteRemoved(from);
            noteAdded(to);
        }
    }

    // The native path `exact` (slash-separated) names as its folder's
    // remembered listing has it, when the folder has a listing that is still
    // current: the exact name, or its first match ignoring case, or, when the
    // folder holds neither, `exact` itself, and then `missing` is set. Costs
    // one look at the folder instead of one at the name and, for a missing
    // name, two more at the folder. Works on the text, since this is asked
    // several times for every file a run touches.
    std::optional<std::string> lookUpRemembered(const std::string& exact, bool& missing) {
        const auto [folder, name] = Split(exact);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        const Listing* listing = current(folder);
        if (!listing) return std::nullopt;
        const auto it = listing->names.find(LowerCase(name));
        missing = it == listing->names.end();
        if (missing || it->second.contains(std::string(name))) return exact;
        return exact.substr(0, exact.size() - name.size()) + *it->second.begin();
    }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
    };
    // Lowered name -> the names that fold to it, in byte order.
    using Names = std::unordered_map<std::string, std::set<std::string>>;
    struct Listing {
        Stamp stamp;
        Names names;
    };
    static constexpr std::size_t kMaxFolders = 64;

    static bool stamp(const std::string& folder, Stamp& out) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        out = {st.st_dev, st.st_ino, st.st_mtim};
        return true;
    }
    static bool same(const Stamp& a, const Stamp& b) {
        return a.device == b.device && a.inode == b.inode && a.changed.tv_sec == b.changed.tv_sec &&
               a.changed.tv_nsec == b.changed.tv_nsec;
    }
    static bool isSettled(const Stamp& s) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const long long ageMs = (now.tv_sec - s.changed.tv_sec) * 1000LL + (now.tv_nsec - s.changed.tv_nsec) / 1000000;
        return ageMs > 100;
    }
    static bool read(const std::string& folder, Names& names) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        while (const dirent* entry = ::readdir(dir)) names[LowerCase(entry->d_name)].insert(entry->d_name);
        ::closedir(dir);
        return true;
    }
    static std::string first(const Names& names, const std::string& name) {
        const auto it = names.find(LowerCase(name));
        return it == names.end() ? std::string() : *it->second.begin();
    }

    Listing* current(const std::string& key) {
        const auto it = m_listings.find(key);
        if (it == m_listings.end()) return nullptr;
        Stamp now;
        if (stamp(key, now) && same(now, it->second.stamp)) return &it->second;
        m_listings.erase(it);
        return nullptr;
    }

    // Whether the folder's last change is one of ours, so that a listing read
    // now is as good as one we brought up to date.
    bool isOurs(const std::string& key, const Stamp& s) const {
        const auto it = m_ownChanges.find(key);
        return it != m_ownChanges.end() && same(it->second, s);
    }

    struct Edit {
        std::string name;
        bool added;
    };

    // Our own changes to one folder: its new change time is ours, and a
    // remembered listing of it takes the edits.
    void update(const std::string& key, std::initializer_list<Edit> edits) {
        if (Stamp s; stamp(key, s)) {
            if (m_ownChanges.size() >= kMaxFolders) m_ownChanges.clear();
            m_ownChanges[key] = s;
        }
        const auto it = m_listings.find(key);
        if (it == m_listings.end()) return;
        auto& names = it->second.names;
        for (const Edit& edit : edits) {
            if (edit.added) {
                names[LowerCase(edit.name)].insert(edit.name);
            } else if (const auto found = names.find(LowerCase(edit.name)); found != names.end()) {
                found->second.erase(edit.name);
                if (found->second.empty()) names.erase(found);
            }
        }
        // Our own change moved the folder's change time. A change by another
        // program in the moment between our last look and this one is taken
        // in unseen; it could only make a name in another letter case go
        // unnoticed, and the run creates names of its own only.
        it->second.stamp = m_ownChanges[key];
    }

    std::unordered_map<std::string, Listing> m_listings;
    std::unordered_map<std::string, Stamp> m_ownChanges;
};

FolderNames& Names() {
    static FolderNames names;
    return names;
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

NativeLookup LookUpNativePath(const std::string& internal) {
    NativeLookup found;
#ifdef _WIN32
    found.path = fs::path(std::u8string(internal.begin(), internal.end()));
#else
    found.path = ResolveIgnoringCase(
        internal, Exists, [](const fs::path& folder, const std::string& name) { return Names().find(folder, name); },
        [&found](const std::string& exact) { return Names().lookUpRemembered(exact, found.missing); });
#endif
    return found;
}

void NoteNameAdded([[maybe_unused]] const fs::path& native) {
#ifndef _WIN32
    Names().noteAdded(native);
#endif
}

void NoteNameRemoved([[maybe_unused]] const fs::path& native) {
#ifndef _WIN32
    Names().noteRemoved(native);
#endif
}

void NoteNameMoved([[maybe_unused]] const fs::path& from, [[maybe_unused]] const fs::path& to) {
#ifndef _WIN32
    Names().noteMoved(from, to);
#endif
}

std::string InternalPath(const std::string& native) {
    std::string text = native;
#ifndef _WIN32
    std::replace(text.begin(), text.end(), '/', '\\');
#endif
    return text;
}

std::optional<std::string> AbsoluteInternalPath(const std::string& native) {
#ifdef _WIN32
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

std::string FolderOf(const std::string& internal) {
    const auto at = InStrRev(internal, "\\");
    return internal.substr(0, at);
}

std::string NameOf(const std::string& internal) {
    const auto at = InStrRev(internal, "\\");
    return internal.substr(at);
}

}  // namespace tulvex
