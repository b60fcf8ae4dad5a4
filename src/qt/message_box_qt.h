#pragma once

#include <functional>

#include "interfaces/message_box.h"
#include "wizard/form_design.h"

class QWidget;

namespace tulvex::qt {

// The application's title: the main window's caption, and the title of every
// message box that has none of its own.
inline constexpr const char* kApplicationTitle = design::kApplicationTitle;

// Shows the message box modally over `parent` and waits for the answer:
// buttons in the given order with the first one the default, the icon, the
// text with CR LF as line breaks; without a title it bears kApplicationTitle.
MsgAnswer ShowMessageBox(QWidget* parent, const MessageBoxRequest& request);

// For tests: while a handler is set, every box is given to it instead of the
// screen, and its return value is the answer. An empty handler restores the
// real boxes.
using MessageBoxHandler = std::function<MsgAnswer(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace tulvex::qt
