/*
 * Turns a project group into the rows of a selection list, adding one label and one path per
 * project in step, so that an index fits both vectors.
 */
#include "wizard/group_choice.h"

#include "platform/paths.h"
#include "platform/run_error.h"

namespace tulvex {

GroupChoice ChoiceOf(const ProjectGroup& group, const std::string& groupName) {
    GroupChoice choice;
    choice.prompt = "Die Projektgruppe \"" + groupName + "\" enthält diese Projekte. Welches soll geladen werden?";
    int startup = -1;
    for (const GroupProject& project : group.projects) {
        std::string path;
        // An empty path marks a project that cannot be loaded; label and preselection below both
        // depend on it.
        if (project.problem.empty()) {
            try {
                // The name as it is on disk, as the open-file dialog would give it.
                const std::u8string native = NativePath(project.path).u8string();
                path.assign(native.begin(), native.end());
            } catch (const RunError&) {
                path.clear();
            }
        }
        std::string item = project.entry;
        if (path.empty())
            item += " (nicht gefunden)";
        else if (project.startup)
            item += " (Startprojekt)";
        // Taken before the push, so it is this row's own index.
        const int index = static_cast<int>(choice.items.size());
        if (!path.empty() && project.startup && startup < 0) startup = index;
        if (!path.empty() && choice.initial < 0) choice.initial = index;
        choice.items.push_back(std::move(item));
        choice.paths.push_back(std::move(path));
    }
    // With rows missing, plain, start-up, the loop leaves initial at 1 and this makes it 2.
    if (startup >= 0) choice.initial = startup;
    return choice;
}

}  // namespace tulvex
