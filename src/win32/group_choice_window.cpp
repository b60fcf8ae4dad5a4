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

// The row a selection that landed on `row` moves to: a project that cannot be
// loaded is never highlighted, so the selection goes on in the direction it
// came from (from `previous`), else back the other way; -1 when no project
// of the group can be loaded.
int LoadableRow(const GroupChoice& choice, int row, int previous) {
    if (choice.canLoad(row)) return row;
    const int count = static_cast<int>(choice.items.size());
    const int step = row < previous ? -1 : 1;
    for (int direction : {step, -step}) {
        for (int i = row + direction; i >= 0 && i < count; i += direction) {
            if (choice.canLoad(i)) return i;
        }
    }
    return -1;
}

int RowUnderCursor(HWND list) {
    const DWORD at = GetMessagePos();
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ScreenToClient(list, &point);
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    return HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
}

// The last row highlighted, kept in the list's own data.
int PreviousRow(HWND list) { return static_cast<int>(GetWindowLongPtrW(list, GWLP_USERDATA)); }

void Highlight(HWND dialog, const GroupChoice& choice, int row) {
    HWND list = GetDlgItem(dialog, IDC_CHOICE_LIST);
    const int shown = LoadableRow(choice, row, PreviousRow(list));
    if (shown != row) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(shown), 0);
    SetWindowLongPtrW(list, GWLP_USERDATA, shown);
    ShowOkState(dialog, choice);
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
        SetWindowLongPtrW(list, GWLP_USERDATA, choice.initial);
        Highlight(dialog, choice, choice.initial);
        SetFocus(list);
        return FALSE;  // the focus is set
    }
    const auto* choice = reinterpret_cast<const GroupChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || choice == nullptr) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int selected = Selection(dialog);
    if (id == IDC_CHOICE_LIST && code == LBN_SELCHANGE) {
        Highlight(dialog, *choice, selected);
    } else if (id == IDC_CHOICE_LIST && code == LBN_DBLCLK) {
        // A double click on a project that cannot be loaded loads nothing,
        // though its neighbour took the highlight.
        if (choice->canLoad(selected) && selected == RowUnderCursor(reinterpret_cast<HWND>(lParam))) {
            EndDialog(dialog, selected);
        }
    } else if (id == IDOK) {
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
    DialogTemplate dialog(GroupChoice::Title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 240, 160);
    dialog.item(0x82, choice.prompt, SS_LEFT | SS_NOPREFIX, 7, 7, 226, 26, IDC_CHOICE_PROMPT);
    dialog.item(0x83, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 36, 226, 96,
                IDC_CHOICE_LIST);
    dialog.item(0x80, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 139, 50, 14, IDOK);
    dialog.item(0x80, "Abbrechen", WS_TABSTOP | BS_PUSHBUTTON, 183, 139, 50, 14, IDCANCEL);
    const INT_PTR picked =
        DialogBoxIndirectParamW(AppInstance(), dialog.get(), owner, &ChoiceProc, reinterpret_cast<LPARAM>(&choice));
    return picked >= 0 && choice.canLoad(static_cast<int>(picked)) ? static_cast<int>(picked) : -1;
}

}  // namespace tulvex::win32
