#include "platform/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <initializer_list>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/name_case.h"

namespace tulvex {

namespace fs = std::filesystem;

namespace {

// The folder part of a slash-separated path as the listings' key ("." for
// none) and the last name.
std::pair<std::string, std::string_view> Split(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", path};
    return {std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)), path.substr(slash + 1)};
}

// A listing is trusted while the folder's change time is what it was when the
// listing was made or last brought up to date; the file layer reports its own
// creations and removals, which keep the listing current. A listing whose
// folder another program changed only a moment ago is not kept: the change
// time may not move for a change that follows within the file system's
// clock tick.
class FolderNames {
public:
    // The entry of `folder` equal to `name` ignoring letter case, first in
    // byte order; empty when there is none.
    std::string find(const fs::path& folder, const std::string& name) {
        Listing fresh;
        const Listing* listing = listingOf(folder, fresh);
        return listing ? first(listing->names, name) : std::string();
    }

    // Calls `visit` with the names of `folder` that start with `prefix`, in
    // byte order, until it returns false; from the folder's remembered
    // listing, so that a folder shared by many projects is not read again
    // for each of them. False when the folder cannot be read.
    bool forEachName(const fs::path& folder, std::string_view prefix,
                     const std::function<bool(const std::string&)>& visit) {
        Listing fresh;
        const Listing* listing = listingOf(folder, fresh);
        if (!listing) return false;
        for (auto it = listing->sorted.lower_bound(prefix);
             it != listing->sorted.end() && std::string_view(*it).starts_with(prefix); ++it) {
            if (!visit(*it)) break;
        }
        return true;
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
    std::optional<std::string> lookUpRemembered(const std::string& exact, bool& missing, bool checkFolder = true) {
        const auto [folder, name] = Split(exact);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        const Listing* listing = checkFolder ? current(folder) : remembered(folder);
        if (!listing) return std::nullopt;
        const auto it = listing->names.find(FoldedName(name));
        missing = it == listing->names.end();
        if (missing || it->second.contains(std::string(name))) return exact;
        return exact.substr(0, exact.size() - name.size()) + *it->second.begin();
    }

    std::optional<gid_t> groupOfNewFiles(const std::string& folder) const {
        const auto it = m_listings.find(folder.empty() ? std::string(".") : folder);
        if (it == m_listings.end()) return std::nullopt;
        const Stamp& s = it->second.stamp;
        if ((s.mode & S_ISGID) != 0) return s.group;
        if (s.group == m_group) return s.group;
        return std::nullopt;
    }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
        // Not part of the comparison: what a file made in the folder inherits.
        gid_t group = 0;
        mode_t mode = 0;
    };
    // Folded name (name_case.h) -> the names that fold to it, in byte order.
    using Names = std::unordered_map<std::string, std::set<std::string>>;
    struct Listing {
        Stamp stamp;
        Names names;
        // Every name, in byte order: the queries by prefix and in order.
        std::set<std::string, std::less<>> sorted;
    };
    static constexpr std::size_t kMaxFolders = 64;

    static bool stamp(const std::string& folder, Stamp& out) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        out = {st.st_dev, st.st_ino, st.st_mtim, st.st_gid, st.st_mode};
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
    static bool read(const std::string& folder, Listing& listing) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        while (const dirent* entry = ::readdir(dir)) {
            listing.names[FoldedName(entry->d_name)].insert(entry->d_name);
            listing.sorted.insert(entry->d_name);
        }
        ::closedir(dir);
        return true;
    }

    // The folder's remembered listing when it is current, else one read now,
    // remembered when it can be trusted later (else left in `fresh`); null
    // when the folder cannot be read.
    const Listing* listingOf(const fs::path& folder, Listing& fresh) {
        // Keyed as Split keys the names the file layer reports: "x/" is "x".
        std::string key = folder.empty() ? "." : folder.string();
        while (key.size() > 1 && key.back() == '/') key.pop_back();
        if (const Listing* listing = current(key)) return listing;
        if (!stamp(key, fresh.stamp) || !read(key, fresh)) return nullptr;
        if (!isSettled(fresh.stamp) && !isOurs(key, fresh.stamp)) return &fresh;
        if (m_listings.size() >= kMaxFolders) m_listings.clear();
        return &(m_listings[key] = std::move(fresh));
    }
    static std::string first(const Names& names, const std::string& name) {
        const auto it = names.find(FoldedName(name));
        return it == names.end() ? std::string() : *it->second.begin();
    }

    Listing* remembered(const std::string& key) {
        const auto it = m_listings.find(key);
        return it == m_listings.end() ? nullptr : &it->second;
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
                names[FoldedName(edit.name)].insert(edit.name);
                it->second.sorted.insert(edit.name);
            } else if (const auto found = names.find(FoldedName(edit.name)); found != names.end()) {
                found->second.erase(edit.name);
                if (found->second.empty()) names.erase(found);
                it->second.sorted.erase(edit.name);
            }
        }
        // Our own change moved the folder's change time. A change by another
        // program in the moment between our last look and this one is taken
        // in unseen; it could only make a name in another letter case go
        // unnoticed, and the run creates names of its own only.
        it->second.stamp = m_ownChanges[key];
    }

    std::unordered_map<std::string, Listing> m_listings;
    // The tool never changes its group.
    const gid_t m_group = ::getegid();
    std::unordered_map<std::string, Stamp> m_ownChanges;
};

FolderNames& Names() {
    static FolderNames names;
    return names;
}

}  // namespace

std::string FindNameIgnoringCase(const fs::path& folder, const std::string& name) { return Names().find(folder, name); }

bool ForEachRememberedName(const fs::path& folder, std::string_view prefix,
                           const std::function<bool(const std::string&)>& visit) {
    return Names().forEachName(folder, prefix, visit);
}

std::optional<std::string> LookUpRememberedName(const std::string& exact, bool& missing) {
    return Names().lookUpRemembered(exact, missing);
}

std::optional<std::string> LookUpNameInCheckedFolder(const std::string& exact, bool& missing) {
    return Names().lookUpRemembered(exact, missing, false);
}

std::optional<gid_t> GroupOfNewFilesIn(const std::string& folder) { return Names().groupOfNewFiles(folder); }

void NoteNameAdded(const fs::path& native) { Names().noteAdded(native); }

void NoteNameRemoved(const fs::path& native) { Names().noteRemoved(native); }

void NoteNameMoved(const fs::path& from, const fs::path& to) { Names().noteMoved(from, to); }

}  // namespace tulvex
