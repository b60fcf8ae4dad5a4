#pragma once

// What the wizard's Win32 windows share: placing controls from their designed
// twips at the screen's DPI, the design font, texts between UTF-8 and the
// wide API, and the application's instance.
#include <string>

#include "platform/windows_api.h"
#include "wizard/form_design.h"

namespace tulvex::win32 {

// The screen's logical DPI, as a DPI-aware program sees it (96 at 100 %).
struct ScreenDpi {
    int x;
    int y;
    bool operator==(const ScreenDpi&) const = default;
};
ScreenDpi SystemDpi();

// The DPI of the screen a window is on. The wizard is aware of each screen's
// DPI (per monitor, version 2): a window starts at the DPI of its screen and
// lays itself out again when it moves to a screen of another DPI
// (WM_DPICHANGED). The system DPI where the system knows no DPI per window
// (before Windows 10 1607).
ScreenDpi WindowDpi(HWND window);

// The DPI a WM_DPICHANGED message brings.
inline ScreenDpi DpiOfChange(WPARAM wParam) { return {LOWORD(wParam), HIWORD(wParam)}; }

// A system metric (an icon's size) at the given DPI.
int SystemMetricAt(int index, ScreenDpi dpi);

// The outer size of a window whose client area is `client` pixels, with the
// frame its styles give it at `dpi`: the answer to WM_GETDPISCALEDSIZE, so
// that the rectangle the system suggests with WM_DPICHANGED fits the layout.
SIZE WindowSizeFor(HWND window, SIZE client, ScreenDpi dpi);

// Puts the window's top left corner at `topLeft` (screen coordinates) and
// gives its client area the size `client`; the frame is measured on the
// window itself, so that it fits whatever frame the system draws.
void PlaceWindow(HWND window, POINT topLeft, SIZE client, ScreenDpi dpi);

// Where WM_DPICHANGED suggests the window to go: its top left corner.
inline POINT SuggestedTopLeft(LPARAM lParam) {
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    return {suggested->left, suggested->top};
}

// A dialog made from a template lays itself out at a change of DPI; the
// system's own rescaling of dialogs (Windows 10 1703 and later) is turned off
// for it, so that the two do not both move its controls.
void LayOutDialogItself(HWND dialog);

// Designed twips in pixels of the screen the windows are on.
class PixelScale {
public:
    explicit PixelScale(ScreenDpi dpi) : m_dpi(dpi) {}

    int x(int twips) const { return design::TwipsToPixels(twips, m_dpi.x); }
    int y(int twips) const { return design::TwipsToPixels(twips, m_dpi.y); }
    RECT rect(const design::TwipsRect& r) const;
    ScreenDpi dpi() const { return m_dpi; }

private:
    ScreenDpi m_dpi;
};

// Moves a control (of a window laid out in twips) to its designed place.
void PlaceControl(HWND control, const design::TwipsRect& where, const PixelScale& scale);

// The design font at the screen's DPI: Verdana, at the given point size and
// weight. The caller owns the font.
HFONT CreateDesignFont(double points, int weight, ScreenDpi dpi);

// A child control at its designed place, with the given font. Texts are UTF-8.
HWND CreateControl(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle,
                   const design::TwipsRect& where, const PixelScale& scale, int id, HFONT font);

std::wstring Wide(const std::string& utf8);
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& utf8);

// A system cursor (IDC_ARROW, IDC_WAIT), whose names are narrow resource
// numbers in a program built without UNICODE.
inline HCURSOR SystemCursor(LPCSTR id) { return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id)); }

// The module the wizard's window classes and resources belong to.
HINSTANCE AppInstance();

// Window procedures run inside the system's code: an exception must never
// leave them. A run-time error that escapes a handler is shown in a box
// owned by `owner`, like the run's own error reports.
void ReportEscapedError(HWND owner);

}  // namespace tulvex::win32
