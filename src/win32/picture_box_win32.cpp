/*
 * Draws a list of commands into a bitmap in memory and copies that bitmap to the screen whenever
 * the window has to be painted. A change to the list posts one message; when it arrives,
 * checkPicture() renders again if the picture differs from the one last shown. A new size or font
 * goes through relayout(), which rescales the recorded commands instead of asking for them again.
 * The font belongs to the caller and must outlive its selection in the memory DC.
 */
#include "win32/picture_box_win32.h"

#include <algorithm>
#include <cmath>

#include "platform/run_error.h"

namespace tulvex::win32 {
namespace {

constexpr const wchar_t* kClassName = L"TulvexPictureBox";
constexpr UINT kCheckPicture = WM_APP + 1;

void RegisterClassOnce() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;  // replaced per window, see the constructor
        wc.hInstance = AppInstance();
        wc.hCursor = SystemCursor(IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) RaiseError(err::OutOfMemory);
}

// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11. Fills that share an edge
// coordinate get the same pixel for it and meet without a gap.
int Pixel(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

PictureBoxWin32::PictureBoxWin32(HWND parent, const design::TwipsRect& where, const PixelScale& scale, int id,
                                 HFONT font)
    : m_font(font) {
    RegisterClassOnce();
    m_hwnd = CreateControl(parent, kClassName, "", 0, 0, where, scale, id, font);
    // The object is stored before the procedure is swapped, so WindowProc finds it from its first
    // message on.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureBoxWin32::WindowProc));

    HDC screen = GetDC(m_hwnd);
    m_memory = CreateCompatibleDC(screen);
    ReleaseDC(m_hwnd, screen);
    // The destructor does not run when the constructor throws, so the DC and the window are
    // released here.
    if (m_memory == nullptr || !makeBitmap()) {
        if (m_memory != nullptr) DeleteDC(m_memory);
        DestroyWindow(m_hwnd);
        RaiseError(err::OutOfMemory);
    }
    // The DC's original font is kept, to be selected again before the DC is deleted.
    m_oldFont = SelectObject(m_memory, m_font);
    SetBkMode(m_memory, TRANSPARENT);
    render();
    markShown();
}

bool PictureBoxWin32::makeBitmap() {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // The bitmap covers the area inside the border: with a border of 1, a client width of 200
    // leaves 198. A box smaller than its borders gives 0, not a negative size.
    m_innerWidth = std::max(0, static_cast<int>(client.right) - 2 * kBorderWidth);
    m_innerHeight = std::max(0, static_cast<int>(client.bottom) - 2 * kBorderWidth);
    HDC screen = GetDC(m_hwnd);
    // Made from the window's DC, since a new memory DC would give a monochrome bitmap. So would a
    // size of 0, hence at least 1 by 1.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, m_innerWidth), std::max(1, m_innerHeight));
    ReleaseDC(m_hwnd, screen);
    if (bitmap == nullptr) return false;
    HGDIOBJ previous = SelectObject(m_memory, bitmap);
    // The first time, the bitmap pushed out is the DC's own, kept for the destructor. Later it is
    // m_bitmap, which can be deleted now that it is no longer selected.
    if (m_bitmap == nullptr) {
        m_oldBitmap = previous;
    } else {
        DeleteObject(m_bitmap);
    }
    m_bitmap = bitmap;
    return true;
}

void PictureBoxWin32::relayout(const design::TwipsRect& where, const PixelScale& scale, HFONT font) {
    // Read before makeBitmap() overwrites them; the scale factors below need the old size.
    const int oldWidth = m_innerWidth;
    const int oldHeight = m_innerHeight;
    PlaceControl(m_hwnd, where, scale);
    if (!makeBitmap()) RaiseError(err::OutOfMemory);
    m_font = font;
    // This also releases the old font, so the caller can delete it after relayout().
    SelectObject(m_memory, m_font);
    SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    // Texts are measured again in the new font.
    forgetMeasures();
    // The factors add up over several changes: from 200 to 300 pixels gives 1.5, so a command at x
    // = 100 is drawn at 150; back to 200 gives 1 again.
    if (oldWidth > 0) m_renderScaleX *= static_cast<double>(m_innerWidth) / oldWidth;
    if (oldHeight > 0) m_renderScaleY *= static_cast<double>(m_innerHeight) / oldHeight;
    // Rendered without asking differsFromShown(): the commands are the same, but the bitmap is
    // new.
    render();
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

PictureBoxWin32::~PictureBoxWin32() {
    // Cut first, so that messages sent during DestroyWindow take the default path and not this
    // object.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
    // GDI objects should not be deleted while selected, so the DC gets its original ones back
    // first. The font is left to its owner.
    SelectObject(m_memory, m_oldFont);
    SelectObject(m_memory, m_oldBitmap);
    DeleteObject(m_bitmap);
    DeleteDC(m_memory);
}

double PictureBoxWin32::measureTextWidth(const std::string& text) const {
    // Measured in the memory DC render() draws with, so the width fits the text as drawn.
    const std::wstring wide = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(m_memory, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

double PictureBoxWin32::measureLineHeight() const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(m_memory, &metrics);
    return metrics.tmHeight;
}

void PictureBoxWin32::pictureChanged() {
    // A drawing from scratch (a clear) is in the coordinates of the box's size now.
    if (picture().empty()) m_renderScaleX = m_renderScaleY = 1;
    // One waiting message serves all changes made before it arrives: of three in a row, the first
    // posts and the other two return here.
    if (m_checkPosted) return;
    m_checkPosted = PostMessageW(m_hwnd, kCheckPicture, 0, 0) != 0;
    // Without room in the queue the picture is shown at once.
    if (!m_checkPosted) checkPicture();
}

void PictureBoxWin32::checkPicture() {
    // Cleared first, so that a later change can post again.
    m_checkPosted = false;
    if (!differsFromShown()) return;
    render();
    markShown();
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

void PictureBoxWin32::render() {
    const RECT all{0, 0, m_innerWidth, m_innerHeight};
    HBRUSH background = CreateSolidBrush(kBackground);
    FillRect(m_memory, &all, background);
    DeleteObject(background);
    for (const Command& c : picture()) {
        const double x1 = c.x1 * m_renderScaleX;
        const double x2 = c.x2 * m_renderScaleX;
        const double y1 = c.y1 * m_renderScaleY;
        const double y2 = c.y2 * m_renderScaleY;
        if (c.kind == Command::Kind::Fill) {
            // The corners may come in either order. FillRect leaves out the right and bottom edge:
            // 0 to 50 fills pixels 0 to 49.
            const RECT box{Pixel(std::min(x1, x2)), Pixel(std::min(y1, y2)), Pixel(std::max(x1, x2)),
                           Pixel(std::max(y1, y2))};
            HBRUSH brush = CreateSolidBrush(c.colour);  // 0x00BBGGRR is a COLORREF
            FillRect(m_memory, &box, brush);
            DeleteObject(brush);
        } else {
            SetTextColor(m_memory, c.colour);
            const std::wstring text = Wide(c.text);
            // Only the position is scaled; the size of the letters comes from the selected font.
            TextOutW(m_memory, Pixel(x1), Pixel(y1), text.c_str(), static_cast<int>(text.size()));
        }
    }
    ++m_renderCount;
}

void PictureBoxWin32::paint() {
    PAINTSTRUCT ps;
    // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(m_hwnd, &ps);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    HBRUSH border = CreateSolidBrush(kBorder);
    FrameRect(dc, &client, border);
    DeleteObject(border);
    BitBlt(dc, kBorderWidth, kBorderWidth, m_innerWidth, m_innerHeight, m_memory, 0, 0, SRCCOPY);
    EndPaint(m_hwnd, &ps);
}

// Coordinates count from the inside of the border. Outside the bitmap GetPixel returns
// CLR_INVALID, which the mask turns into 0x00FFFFFF.
Colour PictureBoxWin32::shownPixel(int x, int y) const { return GetPixel(m_memory, x, y) & 0x00FFFFFF; }

LRESULT CALLBACK PictureBoxWin32::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<PictureBoxWin32*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (box != nullptr) {
        switch (message) {
        case kCheckPicture: box->checkPicture(); return 0;
        case WM_PAINT: box->paint(); return 0;
        case WM_ERASEBKGND: return 1;  // the paint covers every pixel
        default: break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace tulvex::win32
