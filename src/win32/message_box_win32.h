#pragma once

#include "interfaces/message_box.h"
#include "platform/windows_api.h"

namespace tulvex::win32 {

// The system's message box, owned by `owner` (disabled while the box is
// open): the request's style value is the box's style, its buttons come in
// the system's language. Without a title it bears the application's title.
// A box the system cannot show counts as the answer that changes nothing:
// "Nein" or "Abbrechen".
MsgAnswer ShowMessageBox(HWND owner, const MessageBoxRequest& request);

}  // namespace tulvex::win32
