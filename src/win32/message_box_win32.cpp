#include "win32/message_box_win32.h"

#include "win32/window_kit.h"

namespace tulvex::win32 {

MsgAnswer ShowMessageBox(HWND owner, const MessageBoxRequest& request) {
    const std::wstring text = Wide(request.text);
    const std::wstring title = Wide(request.title ? *request.title : std::string(design::kApplicationTitle));
    MsgAnswer shown = MsgAnswer::Cancel;
    switch (MessageBoxW(owner, text.c_str(), title.c_str(), static_cast<UINT>(request.style()))) {
    case IDOK: shown = MsgAnswer::Ok; break;
    case IDYES: shown = MsgAnswer::Yes; break;
    case IDNO: shown = MsgAnswer::No; break;
    default: break;
    }
    // Esc or the close box give IDCANCEL even in a box without "Abbrechen".
    return SettledAnswer(request, shown);
}

}  // namespace tulvex::win32
