#pragma once

#include <string>
#include <vector>

#include "project/project_group.h"

namespace tulvex {

// The small window in which the user picks one project of a project group
// to load: the main window keeps working on one project at a time. A face
// shows the title, the prompt and the items in a list with `initial`
// selected, and the buttons "OK" (enabled while canLoad says so for the
// selection; a double click on such an item is the same) and "Abbrechen".
struct GroupChoice {
    static constexpr const char* Title = "Projekt auswählen";

    std::string prompt;
    // One per project of the group, in the group's order: the entry as the
    // group file writes it, marked "(Startprojekt)" or "(nicht gefunden)".
    std::vector<std::string> items;
    // The native path that goes into txtProject; empty for a project that
    // cannot be loaded.
    std::vector<std::string> paths;
    // The start-up project, else the first that can be loaded; -1 when none can.
    int initial = -1;

    bool canLoad(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < paths.size() &&
               !paths[static_cast<std::size_t>(index)].empty();
    }
};

// The choice for a group read from the file named `groupName`.
GroupChoice ChoiceOf(const ProjectGroup& group, const std::string& groupName);

}  // namespace tulvex
