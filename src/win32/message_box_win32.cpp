#include "win32/message_box_win32.h"

#include "win32/window_kit.h"

namespace tulvex::win32 {

MsgAnswer ShowMessageBox(HWND owner, const MessageBoxRequest& request) {
    const std::wstring text = Wide(request.text);
    const std::wstring title = Wide(request.title ? *request.title : std::string(design::kApplicationTitle));
    switch (MessageBoxW(owner, text.c_str(), title.c_str(), static_cast<UINT>(request.style()))) {
    case IDOK: return MsgAnswer::Ok;
    case IDYES: return MsgAnswer::Yes;
    case IDNO: return MsgAnswer::No;
    case IDCANCEL: return MsgAnswer::Cancel;
    default: break;
    }
    switch (request.buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::YesNoCancel: break;
    }
    return MsgAnswer::Cancel;
}

}  // namespace tulvex::win32
