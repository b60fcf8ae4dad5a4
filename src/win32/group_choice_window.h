#pragma once

#include "platform/windows_api.h"
#include "wizard/group_choice.h"

namespace tulvex::win32 {

// The control IDs of the choice window besides IDOK and IDCANCEL.
enum GroupChoiceControl : int {
    IDC_CHOICE_PROMPT = 1201,
    IDC_CHOICE_LIST,
};

// Shows the choice of one project of a group, modal over `owner`: the prompt,
// the projects in the group's order with the initial one selected, "OK" (the
// default button, enabled while the selection can be loaded; a double click
// on such a project is the same) and "Abbrechen". Returns the index picked,
// or -1 for "Abbrechen", Esc and the close box.
int ShowGroupChoice(HWND owner, const GroupChoice& choice);

}  // namespace tulvex::win32
