// The project group reader: the whole input read from a file by
// ReadProjectGroup, held against the group rules written out plainly: a first
// line that starts with "VBGROUP" (after a byte order mark) or else the error
// that names line 1; each "Project=" and "StartupProject=" line one project,
// in file order, its entry decoded and trimmed, unless an earlier line named
// the same file; a project is marked missing exactly when no file is there.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "project/project_group.h"

namespace {

using namespace tulvex;
using namespace tulvex::fuzz;

struct Line {
    int number;
    std::string entry;
    bool startup;
};

std::string TrimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool Names(const std::string& path) {
    try {
        return Files().isFile(path);
    } catch (const RunError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = FileContent(data, size);
    const std::vector<std::string> lines = test::SplitLines(content);
    std::string first = lines.empty() ? std::string() : lines[0];
    if (first.compare(0, 3, "\xEF\xBB\xBF") == 0) first.erase(0, 3);
    const bool isGroup = !lines.empty() && first.compare(0, 7, "VBGROUP") == 0;

    std::vector<Line> expected;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool plain = line.compare(0, 8, "Project=") == 0;
        const bool startup = line.compare(0, 15, "StartupProject=") == 0;
        if (!plain && !startup) continue;
        expected.push_back({static_cast<int>(i + 1), Cp1252ToUtf8(TrimSpaces(line.substr(plain ? 8 : 15))), startup});
    }

    const auto file = ScratchFolder() / "Fuzz.vbg";
    WriteFile(file, content);
    const std::string folder = InternalPath(ScratchFolder().string()) + "\\";
    ProjectGroup group;
    try {
        group = ReadProjectGroup(InternalPath(file.string()), "Fuzz.vbg");
    } catch (const GroupFileError& error) {
        FUZZ_CHECK(!isGroup, "a group was refused: " + std::string(error.what()));
        FUZZ_CHECK(std::string(error.what()).ends_with(": Fuzz.vbg, Zeile 1"), error.what());
        return 0;
    } catch (const RunError& error) {
        Trap("reading the group failed: " + std::to_string(error.number()));
    }
    FUZZ_CHECK(isGroup, "read as a group: " + Shown(first));
    FUZZ_CHECK(group.folder == folder, "group folder " + group.folder);

    // The projects are the lines in order, less those that name a file again.
    std::size_t next = 0;
    for (const GroupProject& project : group.projects) {
        while (next < expected.size() && expected[next].number != project.line) {
            const Line& skipped = expected[next];
            const std::string path = IsAbsoluteEntry(skipped.entry) ? skipped.entry : folder + skipped.entry;
            bool earlier = false;
            for (const GroupProject& p : group.projects)
                earlier = earlier || (p.line < skipped.number && (p.path == path || SameFile(p.path, path)));
            FUZZ_CHECK(earlier, "line " + std::to_string(skipped.number) + " was left out");
            ++next;
        }
        FUZZ_CHECK(next < expected.size(), "a project of no line: " + Shown(project.entry));
        const Line& line = expected[next++];
        FUZZ_CHECK(project.entry == line.entry, "entry " + Shown(project.entry) + " of " + Shown(line.entry));
        FUZZ_CHECK(project.path == (IsAbsoluteEntry(line.entry) ? line.entry : folder + line.entry),
                   "path " + Shown(project.path));
        FUZZ_CHECK(!line.startup || project.startup, "the start-up mark was lost");
        FUZZ_CHECK(project.problem.empty() == (!line.entry.empty() && Names(project.path)),
                   "missing or not: " + Shown(project.entry));
    }
    return 0;
}
