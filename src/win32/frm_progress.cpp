/*
 * Builds a caption-only window with two labels, two picture boxes and one button, and keeps its
 * layout in step with the screen's DPI. The constructor creates it hidden, show() centres and
 * displays it, and the destructor takes it down. Window messages enter through the static
 * WindowProc, which finds the object in the window's user data and passes them to handle(). A
 * confirmed click on the button sets a flag in Module1 and closes nothing here.
 */
#include "win32/frm_progress.h"

#include <algorithm>
#include <utility>

#include "conversion/abort_requested.h"
#include "platform/run_error.h"
#include "win32/message_box_win32.h"

namespace tulvex::win32 {
namespace {

namespace pr = design::progress;

constexpr const wchar_t* kProgressClass = L"TulvexProgress";
// A caption without a control box: no system menu, no buttons in the title bar.
constexpr DWORD kProgressStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kProgressExStyle = WS_EX_DLGMODALFRAME;

}  // namespace

frmProgress::frmProgress(HWND owner) : m_owner(owner), m_scale(SystemDpi()) {
    // Runs on the first construction and keeps its result, so after a failed registration every
    // later construction raises the error too.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &frmProgress::WindowProc;
        wc.hInstance = AppInstance();
        wc.hCursor = SystemCursor(IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kProgressClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) RaiseError(err::OutOfMemory);

    const PixelScale& scale = m_scale;
    m_font = CreateDesignFont(design::kFontPoints, FW_NORMAL, scale.dpi());
    // At its designed place on the screen until show() puts it over its owner.
    RECT frame = scale.rect(pr::kClient);
    // Grows the client rectangle by caption and border. The styles must be the ones given to
    // CreateWindowExW, or the client area would miss its designed size.
    AdjustWindowRectEx(&frame, kProgressStyle, FALSE, kProgressExStyle);
    // The returned handle is not needed: WindowProc stores it in m_hwnd at WM_NCCREATE, through
    // the `this` passed last, and clears it at WM_NCDESTROY. So m_hwnd is null below if the
    // creation failed.
    CreateWindowExW(kProgressExStyle, kProgressClass, Wide(pr::kCaption).c_str(), kProgressStyle, frame.left,
                    frame.top, frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, AppInstance(), this);
    if (m_hwnd == nullptr) {
        DeleteObject(m_font);
        RaiseError(err::OutOfMemory);
    }
    try {
        // Mnemonics off: a "&" in a file name is shown as itself.
        m_lblCount = CreateControl(m_hwnd, L"STATIC", pr::kLblCountCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0,
                                   pr::kLblCount, scale, IDC_LBLCOUNT, m_font);
        m_lblFile = CreateControl(m_hwnd, L"STATIC", pr::kLblFileCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0,
                                  pr::kLblFile, scale, IDC_LBLFILE, m_font);
        m_picProgress1 = std::make_unique<PictureBoxWin32>(m_hwnd, pr::kPicProgress1, scale, IDC_PICPROGRESS1, m_font);
        m_picProgress2 = std::make_unique<PictureBoxWin32>(m_hwnd, pr::kPicProgress2, scale, IDC_PICPROGRESS2, m_font);
        m_cmdAbort = CreateControl(m_hwnd, L"BUTTON", pr::kCmdAbortCaption, WS_TABSTOP | BS_PUSHBUTTON, 0,
                                   pr::kCmdAbort, scale, IDC_CMDABORT, m_font);
        // On a screen whose DPI is not the system's the window starts at that
        // screen's DPI.
        if (const ScreenDpi dpi = WindowDpi(m_hwnd); !(dpi == m_scale.dpi())) {
            RECT now{};
            GetWindowRect(m_hwnd, &now);
            applyDpi(dpi, {now.left, now.top});
        }
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so everything is undone here.
        // The boxes go first, while their child windows still exist and before the font selected
        // in their memory DCs is deleted.
        m_picProgress1.reset();
        m_picProgress2.reset();
        DestroyWindow(m_hwnd);
        DeleteObject(m_font);
        throw;
    }
    SetKeyboardWindow(m_hwnd, this);
}

frmProgress::~frmProgress() {
    m_picProgress1.reset();
    m_picProgress2.reset();
    // The handle is null if the system has already destroyed the window, for example together with
    // its owner.
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
    DeleteObject(m_font);
}

void frmProgress::show() {
    RECT mine{};
    GetWindowRect(m_hwnd, &mine);
    RECT owner{};
    if (m_owner != nullptr && GetWindowRect(m_owner, &owner)) {
        const int width = mine.right - mine.left;
        const int height = mine.bottom - mine.top;
        // Half the difference in size goes on each side: an owner from 100 to 900 and a width of
        // 300 give 100 + (800 - 300) / 2 = 350. A window wider than its owner can come out
        // negative, which becomes 0 below.
        const int left = owner.left + (owner.right - owner.left - width) / 2;
        const int top = owner.top + (owner.bottom - owner.top - height) / 2;
        SetWindowPos(m_hwnd, nullptr, std::max(0, left), std::max(0, top), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
    SetFocus(m_cmdAbort);
    // Has a due WM_PAINT handled now instead of at the next turn of a message loop.
    UpdateWindow(m_hwnd);
}

SIZE frmProgress::clientSize() const {
    const RECT client = m_scale.rect(pr::kClient);
    return {client.right - client.left, client.bottom - client.top};
}

void frmProgress::applyDpi(ScreenDpi dpi, POINT topLeft) {
    // Must come first: the placing of the controls and clientSize() below read m_scale.
    m_scale = PixelScale(dpi);
    // The old font stays alive until the labels, the button and both boxes have taken the new one;
    // only then is it deleted.
    HFONT old = std::exchange(m_font, CreateDesignFont(design::kFontPoints, FW_NORMAL, dpi));
    const struct {
        HWND control;
        design::TwipsRect where;
    } controls[] = {{m_lblCount, pr::kLblCount}, {m_lblFile, pr::kLblFile}, {m_cmdAbort, pr::kCmdAbort}};
    for (const auto& c : controls) {
        PlaceControl(c.control, c.where, m_scale);
        // FALSE asks for no redraw of the single control; RedrawWindow at the end covers them all
        // at once.
        SendMessageW(c.control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    }
    m_picProgress1->relayout(pr::kPicProgress1, m_scale, m_font);
    m_picProgress2->relayout(pr::kPicProgress2, m_scale, m_font);
    PlaceWindow(m_hwnd, topLeft, clientSize(), dpi);
    DeleteObject(old);
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void frmProgress::setCountCaption(const std::string& caption) { SetWindowTextUtf8(m_lblCount, caption); }

void frmProgress::setFileCaption(const std::string& caption) { SetWindowTextUtf8(m_lblFile, caption); }

void frmProgress::cmdAbort_Click() {
    // The box is owned by this window, which is therefore disabled while the question is open, so
    // a second click cannot stack another question.
    if (ShowMessageBox(m_hwnd, pr::AbortQuestion()) == MsgAnswer::Yes) Module1::SetAbortRequested(true);
}

LRESULT frmProgress::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // IDCANCEL, which Esc sends, belongs to no button: only a click on
        // "Abbrechen" asks.
        if (LOWORD(wParam) == IDC_CMDABORT && HIWORD(wParam) == BN_CLICKED) cmdAbort_Click();
        return 0;
    case WM_ACTIVATE:
        // The default handling would give the focus to the window itself, and the keyboard would
        // no longer reach the button.
        if (LOWORD(wParam) != WA_INACTIVE) SetFocus(m_cmdAbort);
        return 0;
    case WM_DPICHANGED: applyDpi(DpiOfChange(wParam), SuggestedTopLeft(lParam)); return 0;
    // Asked by the system before a DPI change. The client size is worked out from the design at
    // the coming DPI, as clientSize() does at the current one; TRUE makes the system use the size
    // written to lParam instead of its own linear scaling.
    case WM_GETDPISCALEDSIZE: {
        const PixelScale next({static_cast<int>(wParam), static_cast<int>(wParam)});
        const RECT client = next.rect(pr::kClient);
        *reinterpret_cast<SIZE*>(lParam) =
            WindowSizeFor(m_hwnd, {client.right - client.left, client.bottom - client.top}, next.dpi());
        return TRUE;
    }
    // The default handling would destroy the window.
    case WM_CLOSE: return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing: 0xF063 becomes 0xF060, which is SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) return 0;
        break;
    case WM_DESTROY: SetKeyboardWindow(m_hwnd, nullptr); return 0;
    default: break;
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK frmProgress::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* window = static_cast<frmProgress*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set before handle() sees its first message, because handle() passes m_hwnd on to
        // DefWindowProcW.
        window->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<frmProgress*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, have no object yet.
    if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The last message of the window: both links are cut, so the destructor does not destroy
        // the handle again.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->m_hwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // An exception must not travel through the system code that called this procedure, so it is
    // reported and ends here.
    try {
        return window->handle(message, wParam, lParam);
    } catch (...) {
        ReportEscapedError(hwnd);
        return 0;
    }
}

}  // namespace tulvex::win32
