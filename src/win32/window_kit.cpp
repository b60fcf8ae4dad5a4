#include "win32/window_kit.h"

#include <cmath>

#include "platform/run_error.h"
#include "platform/wide_text.h"
#include "win32/message_box_win32.h"

namespace tulvex::win32 {

ScreenDpi SystemDpi() {
    HDC screen = GetDC(nullptr);
    ScreenDpi dpi{96, 96};
    if (screen != nullptr) {
        dpi = {GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

RECT PixelScale::rect(const design::TwipsRect& r) const {
    const int left = x(r.left);
    const int top = y(r.top);
    return RECT{left, top, left + x(r.width), top + y(r.height)};
}

HFONT CreateDesignFont(double points, int weight, ScreenDpi dpi) {
    // A negative height asks for the character height, as a point size does.
    const int height = -static_cast<int>(std::nearbyint(points * dpi.y / 72.0));
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, Wide(design::kFontFace).c_str());
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle,
                   const design::TwipsRect& where, const PixelScale& scale, int id, HFONT font) {
    const RECT r = scale.rect(where);
    HWND control = CreateWindowExW(exStyle, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, r.left,
                                   r.top, r.right - r.left, r.bottom - r.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance(), nullptr);
    if (control == nullptr) RaiseError(err::OutOfMemory);
    if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

std::string WindowTextUtf8(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return WideToUtf8(text);
}

void SetWindowTextUtf8(HWND window, const std::string& utf8) { SetWindowTextW(window, Wide(utf8).c_str()); }

HINSTANCE AppInstance() { return GetModuleHandleW(nullptr); }

void ReportEscapedError(HWND owner) {
    MessageBoxRequest report{{}, std::nullopt, MsgButtons::Ok, MsgIcon::Critical};
    try {
        throw;
    } catch (const RunError& error) {
        report.text = ErrorReportText(error);
    } catch (const std::bad_alloc&) {
        report.text = ErrorReportText(RunError(err::OutOfMemory));
    } catch (...) {
        report.text = ErrorReportText(RunError(err::InvalidArgument));
    }
    ShowMessageBox(owner, report);
}

}  // namespace tulvex::win32
