#include "conversion/member_path.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace tulvex {

MemberPath MemberPathOf(const std::string& entry, const std::string& projectFolder) {
    const std::size_t lastBackslash = InStrRev(entry, "\\");
    if (IsAbsoluteEntry(entry)) return {entry.substr(0, lastBackslash), entry.substr(lastBackslash), true};
    if (lastBackslash == 0) return {projectFolder, entry, false};
    return {projectFolder + entry.substr(0, lastBackslash), entry.substr(lastBackslash), true};
}

}  // namespace tulvex
