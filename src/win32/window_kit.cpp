/*
 * Turns twips, point sizes and client sizes into controls, fonts and windows at a given DPI, and
 * passes text between UTF-8 and the wide API. Calls that older systems lack are looked up by name,
 * and the result is kept in a function-local static, so a lookup runs once and a null result
 * selects the fallback for good. PlaceWindow starts from the size WindowSizeFor computes and then
 * corrects it against the real window. Creating and moving a control share PixelScale::rect, so
 * both land on the same pixels at the same DPI.
 */
#include "win32/window_kit.h"

#include <cmath>

#include "platform/run_error.h"
#include "platform/wide_text.h"
#include "win32/message_box_win32.h"

namespace tulvex::win32 {

// 96 by 96 stands when no screen DC can be had, so callers can divide by the result.
ScreenDpi SystemDpi() {
    HDC screen = GetDC(nullptr);
    ScreenDpi dpi{96, 96};
    if (screen != nullptr) {
        dpi = {GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

namespace {

// Functions of Windows 10 (1607 and 1703), looked up when first needed, so
// that the wizard still starts on older systems, where it keeps to the
// system DPI.
template <typename Function>
Function User32Function(const char* name) {
    // GetModuleHandleW loads nothing and takes no reference; user32.dll is already in the process.
    // The cast through a plain function pointer avoids a compiler warning, and nothing checks that
    // Function matches the export.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using SetDialogDpiChangeBehaviorFunction = BOOL(WINAPI*)(HWND, int, int);
// DDC_DISABLE_ALL: neither the dialog's size nor its controls' places and fonts.
constexpr int kDialogDpiChangeOff = 0x0001;

}  // namespace

ScreenDpi WindowDpi(HWND window) {
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        const int dpi = static_cast<int>(getDpiForWindow(window));
        // Zero is the answer for an invalid window, which then gets the system DPI.
        if (dpi > 0) return {dpi, dpi};
    }
    return SystemDpi();
}

int SystemMetricAt(int index, ScreenDpi dpi) {
    static const auto forDpi = User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (forDpi != nullptr) return forDpi(index, static_cast<UINT>(dpi.y));
    // Scales the system DPI's metric with rounding: 32 pixels at 96 DPI become 48 at 144.
    return MulDiv(GetSystemMetrics(index), dpi.y, SystemDpi().y);
}

SIZE WindowSizeFor(HWND window, SIZE client, ScreenDpi dpi) {
    static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    // The rectangle grows outwards from the client area, so its left and top turn negative. A
    // client of 400 by 300 with borders of 8 and a top of 31 gives -8, -31, 408, 308, hence 416 by
    // 339.
    RECT frame{0, 0, client.cx, client.cy};
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    if (adjustForDpi != nullptr) {
        adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi.y));
    } else {
        // Here `dpi` has no effect on the frame.
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void PlaceWindow(HWND window, POINT topLeft, SIZE client, ScreenDpi dpi) {
    const SIZE outer = WindowSizeFor(window, client, dpi);
    SetWindowPos(window, nullptr, topLeft.x, topLeft.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame the system really draws may differ from the one it computes
    // for a DPI (where it does not scale frames per screen), and a window
    // too large for the screen is cut down: the frame is measured on the
    // window, and the client area keeps its designed size all the same.
    RECT got{};
    GetClientRect(window, &got);
    // A client rectangle starts at 0, 0, so right and bottom are its size. If 400 was wanted and
    // an outer width of 416 left 396, the frame is 20 and the second call asks for 420. Size
    // messages arrive inside these calls, so the window's handlers run before PlaceWindow returns.
    if (got.right != client.cx || got.bottom != client.cy) {
        RECT now{};
        GetWindowRect(window, &now);
        const SIZE frame{(now.right - now.left) - got.right, (now.bottom - now.top) - got.bottom};
        SetWindowPos(window, nullptr, 0, 0, client.cx + frame.cx, client.cy + frame.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

void LayOutDialogItself(HWND dialog) {
    static const auto behaviour = User32Function<SetDialogDpiChangeBehaviorFunction>("SetDialogDpiChangeBehavior");
    // The first value is the mask of flags to change, the second their new setting.
    if (behaviour != nullptr) behaviour(dialog, kDialogDpiChangeOff, kDialogDpiChangeOff);
}

void PlaceControl(HWND control, const design::TwipsRect& where, const PixelScale& scale) {
    const RECT r = scale.rect(where);
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT PixelScale::rect(const design::TwipsRect& r) const {
    const int left = x(r.left);
    const int top = y(r.top);
    // Width and height are converted on their own, not as a difference of edges, so equal designed
    // sizes stay equal in pixels wherever the control stands.
    return RECT{left, top, left + x(r.width), top + y(r.height)};
}

// A point is 1/72 inch: 8 points at 96 DPI give 10.67, rounded to a height of -11.
HFONT CreateDesignFont(double points, int weight, ScreenDpi dpi) {
    // A negative height asks for the character height, as a point size does.
    const int height = -static_cast<int>(std::nearbyint(points * dpi.y / 72.0));
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, Wide(design::kFontFace).c_str());
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle,
                   const design::TwipsRect& where, const PixelScale& scale, int id, HFONT font) {
    const RECT r = scale.rect(where);
    // For a child window the menu parameter carries the control's id, by which GetDlgItem finds
    // it.
    HWND control = CreateWindowExW(exStyle, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, r.left,
                                   r.top, r.right - r.left, r.bottom - r.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance(), nullptr);
    if (control == nullptr) RaiseError(err::OutOfMemory);
    // The control only borrows the font: the caller keeps it alive while the control uses it and
    // deletes it afterwards.
    if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

std::string WindowTextUtf8(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One extra character holds the terminator, which `got` does not count. The reported length
    // may exceed the real one, so the text is cut to what was copied; failure gives an empty
    // string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return WideToUtf8(text);
}

void SetWindowTextUtf8(HWND window, const std::string& utf8) { SetWindowTextW(window, Wide(utf8).c_str()); }

HINSTANCE AppInstance() { return GetModuleHandleW(nullptr); }

// Call it only from within a catch block: the bare throw raises the current exception again to
// sort it by type, and with none in flight it ends the program.
void ReportEscapedError(HWND owner) {
    MessageBoxRequest report{{}, std::nullopt, MsgButtons::Ok, MsgIcon::Critical};
    try {
        throw;
    } catch (const RunError& error) {
        report.text = ErrorReportText(error);
    } catch (const std::bad_alloc&) {
        report.text = ErrorReportText(RunError(err::OutOfMemory));
    } catch (...) {
        // Any other exception is shown as InvalidArgument, its own text dropped.
        report.text = ErrorReportText(RunError(err::InvalidArgument));
    }
    ShowMessageBox(owner, report);
}

}  // namespace tulvex::win32
