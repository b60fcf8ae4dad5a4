#pragma once

#include "wizard/group_choice.h"

class QWidget;

namespace tulvex::qt {

// The window in which the user picks one project of a project group: modal
// over `owner`, object name "frmGroupChoice", with the prompt "lblPrompt",
// the list "lstProjects" and the buttons "cmdOK" and "cmdCancel". Returns the
// index of the item picked, -1 when the window was cancelled or closed.
int ShowGroupChoice(QWidget* owner, const GroupChoice& choice);

}  // namespace tulvex::qt
