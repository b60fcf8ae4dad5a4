#include "win32/group_choice_window.h"

#include <string>
#include <utility>
#include <vector>

#include "win32/dialog_template.h"
#include "win32/window_kit.h"

namespace tulvex::win32 {
namespace {

// The window in dialog units, which follow its font (Verdana at the design
// size) and so the screen's DPI.
struct ChoiceItem {
    WORD atom;  // 0x80 button, 0x82 static, 0x83 list box
    DWORD style;
    short x, y, width, height;
    int id;
};
constexpr short kChoiceWidth = 240;
constexpr short kChoiceHeight = 160;
constexpr ChoiceItem kChoiceItems[] = {
    {0x82, SS_LEFT | SS_NOPREFIX, 7, 7, 226, 26, IDC_CHOICE_PROMPT},
    {0x83, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 36, 226, 96, IDC_CHOICE_LIST},
    {0x80, WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 139, 50, 14, IDOK},
    {0x80, WS_TABSTOP | BS_PUSHBUTTON, 183, 139, 50, 14, IDCANCEL},
};

// What the dialog procedure works with: the choice, and the font it made
// for a change of DPI (the template's own belongs to the system).
struct ChoiceState {
    const GroupChoice* choice;
    HFONT font = nullptr;
};

// The dialog's font at a DPI, as the system makes it from the template.
HFONT ChoiceFont(ScreenDpi dpi) {
    return CreateFontW(-MulDiv(static_cast<int>(design::kFontPoints), dpi.y, 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, Wide(design::kFontFace).c_str());
}

// A dialog unit in pixels of a font, measured as the system measures it: a
// quarter of the letters' average width, an eighth of the line height.
SIZE BaseUnits(HWND dialog, HFONT font) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE letters{};
    constexpr const wchar_t* kLetters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

// At the DPI of the screen the window moved to: its font, the controls at
// their places in dialog units of that font, its client area, its top left
// corner at `topLeft`.
void ApplyDpi(HWND dialog, ChoiceState& state, ScreenDpi dpi, POINT topLeft) {
    HFONT old = std::exchange(state.font, ChoiceFont(dpi));
    const SIZE unit = BaseUnits(dialog, state.font);
    for (const ChoiceItem& item : kChoiceItems) {
        HWND control = GetDlgItem(dialog, item.id);
        SetWindowPos(control, nullptr, MulDiv(item.x, unit.cx, 4), MulDiv(item.y, unit.cy, 8),
                     MulDiv(item.width, unit.cx, 4), MulDiv(item.height, unit.cy, 8), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    }
    PlaceWindow(dialog, topLeft, {MulDiv(kChoiceWidth, unit.cx, 4), MulDiv(kChoiceHeight, unit.cy, 8)}, dpi);
    if (old != nullptr) DeleteObject(old);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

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
        auto& state = *reinterpret_cast<ChoiceState*>(lParam);
        const GroupChoice& choice = *state.choice;
        LayOutDialogItself(dialog);
        // On a screen whose DPI is not the system's the window starts at that
        // screen's DPI.
        if (const ScreenDpi dpi = WindowDpi(dialog); !(dpi == SystemDpi())) {
            RECT now{};
            GetWindowRect(dialog, &now);
            ApplyDpi(dialog, state, dpi, {now.left, now.top});
        }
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
    auto* state = reinterpret_cast<ChoiceState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (state == nullptr) return FALSE;
    if (message == WM_DPICHANGED) {
        ApplyDpi(dialog, *state, DpiOfChange(wParam), SuggestedTopLeft(lParam));
        return TRUE;
    }
    const GroupChoice* choice = state->choice;
    if (message != WM_COMMAND) return FALSE;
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
    DialogTemplate dialog(GroupChoice::Title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                          kChoiceWidth, kChoiceHeight);
    for (const ChoiceItem& item : kChoiceItems) {
        const char* text = item.id == IDC_CHOICE_PROMPT ? choice.prompt.c_str()
                           : item.id == IDOK            ? "OK"
                           : item.id == IDCANCEL        ? "Abbrechen"
                                                        : "";
        dialog.item(item.atom, text, item.style, item.x, item.y, item.width, item.height, item.id);
    }
    ChoiceState state{&choice};
    const INT_PTR picked =
        DialogBoxIndirectParamW(AppInstance(), dialog.get(), owner, &ChoiceProc, reinterpret_cast<LPARAM>(&state));
    if (state.font != nullptr) DeleteObject(state.font);
    return picked >= 0 && choice.canLoad(static_cast<int>(picked)) ? static_cast<int>(picked) : -1;
}

}  // namespace tulvex::win32
