#include "win32/preview_window.h"

#include <algorithm>
#include <cmath>

#include "win32/dialog_template.h"
#include "win32/window_kit.h"

namespace tulvex::win32 {
namespace {

namespace pv = design::preview;

// What the dialog procedure works with, from WM_INITDIALOG to the end: the
// fonts and the diff's line height at the DPI of `scale`.
struct PreviewState {
    const EntryPreview* preview;
    PixelScale scale{SystemDpi()};
    HFONT font = nullptr;
    HFONT fixed = nullptr;
    HFONT fixedBold = nullptr;
    int lineHeight = 16;
    // The client area as designed, in pixels: the window is never made
    // smaller, and grows from it (design::preview).
    SIZE designedClient{};
    SIZE designedFrame{};
};

// The controls of the preview: their designed places, how each follows the
// window's size, and the fonts they take.
struct Placed {
    int id;
    const design::TwipsRect& designed;
    pv::Follows follows;
    HFONT PreviewState::*font;
};
const Placed kPlaced[] = {
    {IDC_TXTDIFF, pv::kTxtDiff, pv::kTxtDiffFollows, &PreviewState::fixed},
    {IDC_LBLWARNINGS, pv::kLblWarnings, pv::kLblWarningsFollows, &PreviewState::font},
    {IDC_LSTWARNINGS, pv::kLstWarnings, pv::kLstWarningsFollows, &PreviewState::font},
    {IDOK, pv::kCmdClose, pv::kCmdCloseFollows, &PreviewState::font},
};

void PlaceControls(HWND dialog, const PreviewState& state, int clientWidth, int clientHeight) {
    const int extraX = clientWidth - state.designedClient.cx;
    const int extraY = clientHeight - state.designedClient.cy;
    for (const Placed& placed : kPlaced) {
        const RECT at = state.scale.rect(placed.designed);
        const pv::PixelRect to =
            pv::Followed({at.left, at.top, at.right - at.left, at.bottom - at.top}, placed.follows, extraX, extraY);
        if (HWND control = GetDlgItem(dialog, placed.id)) {
            MoveWindow(control, to.left, to.top, to.width, to.height, TRUE);
        }
    }
}

HFONT FixedFont(int weight, ScreenDpi dpi) {
    const int height = -static_cast<int>(std::nearbyint(9.0 * dpi.y / 72.0));
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
}

void FreeFonts(const PreviewState& state) {
    for (HFONT font : {state.font, state.fixed, state.fixedBold}) {
        if (font != nullptr) DeleteObject(font);
    }
}

// The fonts at the DPI of the state's scale; the caller frees the old ones.
void MakeFonts(PreviewState& state) {
    state.font = CreateDesignFont(design::kFontPoints, FW_NORMAL, state.scale.dpi());
    state.fixed = FixedFont(FW_NORMAL, state.scale.dpi());
    state.fixedBold = FixedFont(FW_BOLD, state.scale.dpi());
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, state.fixed);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    state.lineHeight = std::max<int>(1, metrics.tmHeight);
}

// How far the diff's list scrolls sideways: its widest line in its font.
void MeasureDiff(HWND diff, const PreviewState& state) {
    HDC dc = GetDC(diff);
    HGDIOBJ old = SelectObject(dc, state.fixed);
    int widest = 0;
    for (const PreviewLine& line : state.preview->lines) {
        const std::wstring text = Wide(line.text);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(diff, dc);
    SendMessageW(diff, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
}

SIZE ClientSize(const PixelScale& scale) {
    const RECT client = scale.rect(pv::kClient);
    return {client.right - client.left, client.bottom - client.top};
}

SIZE OuterSize(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// At the DPI of the screen the window moved to: the fonts, the controls at
// their twips, the window's client area, its top left corner at `topLeft`.
void ApplyDpi(HWND dialog, PreviewState& state, ScreenDpi dpi, POINT topLeft) {
    const PreviewState old = state;
    state.scale = PixelScale(dpi);
    MakeFonts(state);
    for (const Placed& placed : kPlaced) {
        HWND control = GetDlgItem(dialog, placed.id);
        PlaceControl(control, placed.designed, state.scale);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.*placed.font), FALSE);
    }
    HWND diff = GetDlgItem(dialog, IDC_TXTDIFF);
    SendMessageW(diff, LB_SETITEMHEIGHT, 0, state.lineHeight);
    MeasureDiff(diff, state);
    // The window starts again at its designed size at the new DPI; the
    // controls follow it from there when the user resizes it.
    state.designedClient = ClientSize(state.scale);
    state.designedFrame = {};  // no smallest size while the window is placed
    PlaceWindow(dialog, topLeft, state.designedClient, dpi);
    state.designedFrame = OuterSize(dialog);
    FreeFonts(old);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CreateControls(HWND dialog, PreviewState& state) {
    const EntryPreview& preview = *state.preview;
    // The diff: one list entry a line, drawn by the dialog in its colours.
    HWND diff = CreateControl(dialog, L"LISTBOX", "",
                              WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                  LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                              WS_EX_CLIENTEDGE, pv::kTxtDiff, state.scale, IDC_TXTDIFF, state.fixed);
    for (const PreviewLine& line : preview.lines) {
        SendMessageW(diff, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line.text).c_str()));
    }
    MeasureDiff(diff, state);

    CreateControl(dialog, L"STATIC", pv::kLblWarningsCaption, SS_LEFT, 0, pv::kLblWarnings, state.scale,
                  IDC_LBLWARNINGS, state.font);
    HWND warnings = CreateControl(dialog, L"LISTBOX", "", WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                                  WS_EX_CLIENTEDGE, pv::kLstWarnings, state.scale, IDC_LSTWARNINGS, state.font);
    for (const std::string& warning : preview.warnings) {
        SendMessageW(warnings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(warning).c_str()));
    }
    if (preview.warnings.empty()) {
        SendMessageW(warnings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(pv::kNoWarnings).c_str()));
    }
    HWND close = CreateControl(dialog, L"BUTTON", pv::kCmdCloseCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                               pv::kCmdClose, state.scale, IDOK, state.font);

    // The client area in its designed twips, centred over the owner.
    state.designedClient = ClientSize(state.scale);
    const SIZE outer = WindowSizeFor(dialog, state.designedClient, state.scale.dpi());
    RECT owner{};
    HWND ownerWindow = GetWindow(dialog, GW_OWNER);
    if (ownerWindow == nullptr || !GetWindowRect(ownerWindow, &owner)) {
        owner = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    PlaceWindow(dialog,
                {std::max<int>(0, owner.left + (owner.right - owner.left - outer.cx) / 2),
                 std::max<int>(0, owner.top + (owner.bottom - owner.top - outer.cy) / 2)},
                ClientSize(state.scale), state.scale.dpi());
    // The smallest size is the frame the system really drew around the
    // designed client area, which is not always the one it computes.
    state.designedFrame = OuterSize(dialog);
    SetFocus(close);
}

void DrawLine(const PreviewState& state, const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= state.preview->lines.size()) return;
    const PreviewLine& line = state.preview->lines[item.itemID];
    const PreviewLineStyle style = StyleOf(line.kind);
    HBRUSH background = CreateSolidBrush(style.hasBackground ? style.background : GetSysColor(COLOR_WINDOW));
    FillRect(item.hDC, &item.rcItem, background);
    DeleteObject(background);
    HGDIOBJ old = SelectObject(item.hDC, style.bold ? state.fixedBold : state.fixed);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, style.hasForeground ? style.foreground : GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring text = Wide(line.text);
    TextOutW(item.hDC, item.rcItem.left + 2, item.rcItem.top, text.c_str(), static_cast<int>(text.size()));
    SelectObject(item.hDC, old);
}

INT_PTR CALLBACK PreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<PreviewState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto& made = *reinterpret_cast<PreviewState*>(lParam);
        LayOutDialogItself(dialog);
        // On a screen whose DPI is not the system's the window starts at that
        // screen's DPI.
        if (const ScreenDpi dpi = WindowDpi(dialog); !(dpi == made.scale.dpi())) {
            FreeFonts(made);
            made.scale = PixelScale(dpi);
            MakeFonts(made);
        }
        CreateControls(dialog, made);
        return FALSE;  // the focus is set
    }
    case WM_DPICHANGED:
        if (state != nullptr) ApplyDpi(dialog, *state, DpiOfChange(wParam), SuggestedTopLeft(lParam));
        return TRUE;
    case WM_GETDPISCALEDSIZE: {
        const PixelScale next({static_cast<int>(wParam), static_cast<int>(wParam)});
        *reinterpret_cast<SIZE*>(lParam) = WindowSizeFor(dialog, ClientSize(next), next.dpi());
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_MEASUREITEM:
        // Asked while the diff's list is made, before WM_INITDIALOG returns.
        if (state != nullptr) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = state->lineHeight;
        return TRUE;
    case WM_DRAWITEM:
        if (state != nullptr) DrawLine(*state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_SIZE:
        // Also while the controls are made, before the designed size is known.
        if (state != nullptr && state->designedClient.cx > 0 && wParam != SIZE_MINIMIZED) {
            PlaceControls(dialog, *state, LOWORD(lParam), HIWORD(lParam));
        }
        return FALSE;
    case WM_GETMINMAXINFO:
        if (state != nullptr && state->designedFrame.cx > 0) {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {state->designedFrame.cx, state->designedFrame.cy};
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

void ShowPreviewWindow(HWND owner, const EntryPreview& preview) {
    PreviewState state{&preview};
    MakeFonts(state);

    // The controls are placed in twips once the dialog exists.
    // Sizable and with a maximise box: a long line of the diff can be read
    // whole in a window as wide as the screen.
    DialogTemplate dialog(
        preview.title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME | WS_MAXIMIZEBOX, 100, 100);
    DialogBoxIndirectParamW(AppInstance(), dialog.get(), owner, &PreviewProc, reinterpret_cast<LPARAM>(&state));
    FreeFonts(state);
}

}  // namespace tulvex::win32
