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
};
ScreenDpi SystemDpi();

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
