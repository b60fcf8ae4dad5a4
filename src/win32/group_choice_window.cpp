#include "win32/group_choice_window.h"

#include <string>
#include <vector>

#include "win32/dialog_template.h"
#include "win32/window_kit.h"

namespace tulvex::win32 {
namespace {

int Selection(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_CHOICE_LIST, LB_GETCURSEL, 0, 0));
}

void ShowOkState(HWND dialog, const GroupChoice& choice) {
    EnableWindow(GetDlgItem(dialog, IDOK), choice.canLoad(Selection(dialog)) ? TRUE : FALSE);
}

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto& choice = *reinterpret_cast<const GroupChoice*>(lParam);
        HWND list = GetDlgItem(dialog, IDC_CHOICE_LIST);
        for (const std::string& item : choice.items) {
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
        }
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(choice.initial), 0);
        ShowOkState(dialog, choice);
        SetFocus(list);
        return FALSE;  // the focus is set
    }
    const auto* choice = reinterpret_cast<const GroupChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || choice == nullptr) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int selected = Selection(dialog);
    if (id == IDC_CHOICE_LIST && code == LBN_SELCHANGE) {
        ShowOkState(dialog, *choice);
    } else if ((id == IDC_CHOICE_LIST && code == LBN_DBLCLK) || id == IDOK) {
        if (choice->canLoad(selected)) EndDialog(dialog, selected);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, -1);
    } else {
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int ShowGroupChoice(HWND owner, const GroupChoice& choice) {
    DialogTemplate dialog(GroupChoice::Title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 240,
                          160);
    dialog.item(0x82, choice.prompt, SS_LEFT | SS_NOPREFIX, 7, 7, 226, 26, IDC_CHOICE_PROMPT);
    dialog.item(0x83, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 36, 226, 96,
                IDC_CHOICE_LIST);
    dialog.item(0x80, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 139, 50, 14, IDOK);
    dialog.item(0x80, "Abbrechen", WS_TABSTOP | BS_PUSHBUTTON, 183, 139, 50, 14, IDCANCEL);
    const INT_PTR picked = DialogBoxIndirectParamW(AppInstance(), dialog.get(), owner, &ChoiceProc,
                                                   reinterpret_cast<LPARAM>(&choice));
    return picked >= 0 && choice.canLoad(static_cast<int>(picked)) ? static_cast<int>(picked) : -1;
}

}  // namespace tulvex::win32
