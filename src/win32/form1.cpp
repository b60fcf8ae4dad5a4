#include "win32/form1.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <utility>
#include <windowsx.h>

#include "conversion/abort_requested.h"
#include "platform/run_error.h"
#include "platform/wide_text.h"
#include "wizard/entry_preview.h"
#include "wizard/open_dialog_filter.h"
#include "win32/resources/resource_ids.h"
#include "win32/group_choice_window.h"
#include "win32/preview_window.h"
#include "win32/pump_events.h"
#include "win32/message_box_win32.h"
#include "win32/open_dialog_win32.h"

namespace tulvex::win32 {
namespace {

namespace f1 = design::form1;

constexpr const wchar_t* kFormClass = L"TulvexForm1";
constexpr const wchar_t* kBannerClass = L"TulvexBanner";
// The open button's picture at 96 DPI.
constexpr int kOpenIconPixels = 16;
// Space between the entry's text, its mark and the list's right edge.
constexpr int kMarkPadding = 4;
// The frame is fixed: the layout never moves, so the window cannot be resized
// or maximised; it can be minimised.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

template <typename Proc>
void RegisterWindowClass(const wchar_t* name, Proc proc, HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = AppInstance();
    wc.hCursor = SystemCursor(IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) RaiseError(err::OutOfMemory);
}

HICON LoadIconResource(int id, int size) {
    return static_cast<HICON>(LoadImageW(AppInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

WNDPROC g_buttonDefault = nullptr;

// The system's dialog navigation makes a push button that takes the focus
// the default button: framed as such, and pressed by Enter. This window has
// no default button, so its push buttons stay plain ones whatever it asks.
LRESULT CALLBACK PlainButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BM_SETSTYLE && (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_PUSHBUTTON;
    }
    return CallWindowProcW(g_buttonDefault, hwnd, message, wParam, lParam);
}

void KeepPlain(HWND button) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlainButtonProc)));
    // Every button has the same class procedure.
    if (g_buttonDefault == nullptr) g_buttonDefault = previous;
}

wchar_t AccessKeyOf(const char* caption) {
    for (const char* c = caption; *c != '\0' && c[1] != '\0'; ++c) {
        if (*c == '&') return static_cast<wchar_t>(std::towlower(static_cast<unsigned char>(c[1])));
    }
    return 0;
}

}  // namespace

Form1::Form1() : m_scale(SystemDpi()) {
    RegisterWindowClass(kFormClass, &Form1::WindowProc, GetSysColorBrush(COLOR_BTNFACE));
    RegisterWindowClass(kBannerClass, &Form1::BannerProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    m_dpi = loadDpiResources();

    RECT frame = m_scale.rect(f1::kClient);
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left = std::max<int>(work.left, work.left + (work.right - work.left - width) / 2);
    const int top = std::max<int>(work.top, work.top + (work.bottom - work.top - height) / 2);

    CreateWindowExW(0, kFormClass, Wide(design::kApplicationTitle).c_str(), kFormStyle, left, top, width, height,
                    nullptr, nullptr, AppInstance(), this);
    try {
        if (m_hwnd == nullptr) RaiseError(err::OutOfMemory);
        if (m_dpi.iconBig) SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_dpi.iconBig));
        if (m_dpi.iconSmall) SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_dpi.iconSmall));
        createControls();
        // On a screen whose DPI is not the system's the window starts at that
        // screen's DPI.
        if (const ScreenDpi dpi = WindowDpi(m_hwnd); !(dpi == m_scale.dpi())) applyDpi(dpi, std::nullopt);
    } catch (...) {
        // No destructor runs for a constructor that throws: nothing may be
        // left pointing at this object.
        release();
        throw;
    }
    SetKeyboardWindow(m_hwnd, this);
    // Explorer may drop projects on the window (WM_DROPFILES).
    DragAcceptFiles(m_hwnd, TRUE);
}

Form1::~Form1() { release(); }

void Form1::release() {
    if (m_hwnd != nullptr) {
        m_closedHandler = nullptr;
        DestroyWindow(m_hwnd);
    }
    freeDpiResources(m_dpi);
    m_dpi = {};
}

Form1::DpiResources Form1::loadDpiResources() const {
    const ScreenDpi dpi = m_scale.dpi();
    DpiResources r;
    r.font = CreateDesignFont(design::kFontPoints, FW_NORMAL, dpi);
    r.titleFont = CreateDesignFont(design::kBannerTitlePoints, FW_BOLD, dpi);
    r.iconBig = LoadIconResource(IDI_TULVEX, SystemMetricAt(SM_CXICON, dpi));
    r.iconSmall = LoadIconResource(IDI_TULVEX, SystemMetricAt(SM_CXSMICON, dpi));
    // The pictures are drawn for 96 DPI and grow with the screen's DPI, as
    // the controls around them do: the banner to its designed twips.
    r.openIcon = LoadIconResource(IDI_OPEN_FOLDER, MulDiv(kOpenIconPixels, dpi.y, 96));
    r.banner = static_cast<HBITMAP>(LoadImageW(AppInstance(), MAKEINTRESOURCEW(IDB_BANNER), IMAGE_BITMAP,
                                               m_scale.x(f1::kImage1.width), m_scale.y(f1::kImage1.height), 0));
    return r;
}

void Form1::freeDpiResources(const DpiResources& r) {
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(r.font), static_cast<HGDIOBJ>(r.titleFont), static_cast<HGDIOBJ>(r.banner)}) {
        if (object != nullptr) DeleteObject(object);
    }
    for (HICON icon : {r.iconBig, r.iconSmall, r.openIcon}) {
        if (icon != nullptr) DestroyIcon(icon);
    }
}

int Form1::entryHeight() const {
    HDC screen = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(screen, m_dpi.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(m_hwnd, screen);
    return std::max<int>(metrics.tmHeight, m_scale.y(195) + 2);
}

SIZE Form1::clientSize() const {
    const RECT client = m_scale.rect(f1::kClient);
    return {client.right - client.left, client.bottom - client.top};
}

void Form1::applyDpi(ScreenDpi dpi, std::optional<POINT> topLeft) {
    m_scale = PixelScale(dpi);
    // The controls let go of the old fonts and pictures before they are freed.
    const DpiResources old = std::exchange(m_dpi, loadDpiResources());
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_dpi.iconBig));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_dpi.iconSmall));
    SendMessageW(m_cmdOpen, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_dpi.openIcon));
    SendMessageW(m_image1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_dpi.banner));
    for (const Placed& placed : m_placed) {
        PlaceControl(placed.control, placed.where, m_scale);
        if (placed.control != m_image1) {
            SendMessageW(placed.control, WM_SETFONT,
                         reinterpret_cast<WPARAM>(placed.title ? m_dpi.titleFont : m_dpi.font), FALSE);
        }
    }
    m_itemHeight = entryHeight();
    SendMessageW(m_list1, LB_SETITEMHEIGHT, 0, m_itemHeight);
    m_painted.clear();
    measureMarks();

    RECT now{};
    GetWindowRect(m_hwnd, &now);
    PlaceWindow(m_hwnd, topLeft ? *topLeft : POINT{now.left, now.top}, clientSize(), dpi);
    freeDpiResources(old);
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Form1::createControls() {
    // Created in focus order (the order Tab follows); the banner comes last.
    createProjectRow();
    createList();
    createBottomRow();
    createBanner();
    for (HWND button : {m_cmdOpen, m_cmdAll, m_cmdPreview, m_cmdRestore, m_cmdStart, m_cmdExit}) KeepPlain(button);
    addAccessKeys();
    // At start the focus is in txtProject; the window hands it over once it
    // is activated.
    m_lastFocus = m_txtProject;
}

HWND Form1::placeControl(HWND parent, const wchar_t* cls, const char* text, DWORD style, DWORD exStyle,
                         const design::TwipsRect& where, int id, HFONT font) {
    HWND made = CreateControl(parent, cls, text, style, exStyle, where, m_scale, id, font);
    m_placed.push_back({made, where, parent == m_picTop && font == m_dpi.titleFont});
    return made;
}

HWND Form1::placeControl(const wchar_t* cls, const char* text, DWORD style, DWORD exStyle,
                         const design::TwipsRect& where, int id) {
    return placeControl(m_hwnd, cls, text, style, exStyle, where, id, m_dpi.font);
}

void Form1::createProjectRow() {
    placeControl(L"STATIC", f1::kLabel1_0Caption, SS_LEFT, 0, f1::kLabel1_0, IDC_LABEL1_0);
    m_txtProject = placeControl(L"EDIT", "", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                                f1::kTxtProject, IDC_TXTPROJECT);
    // Shows only its picture; the text names it for screen readers.
    m_cmdOpen =
        placeControl(L"BUTTON", f1::kCmdOpenName, WS_TABSTOP | BS_PUSHBUTTON | BS_ICON, 0, f1::kCmdOpen, IDC_CMDOPEN);
    if (m_dpi.openIcon) SendMessageW(m_cmdOpen, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_dpi.openIcon));
}

void Form1::createList() {
    // The entries' height is known before the list asks for it while it is made.
    m_itemHeight = entryHeight();
    // No LBS_SORT: the entries come in the state's list order. The list keeps
    // its designed height, not rounded to whole entries.
    m_list1 =
        placeControl(L"LISTBOX", "",
                     WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                     WS_EX_CLIENTEDGE, f1::kList1, IDC_LIST1);
    SetWindowLongPtrW(m_list1, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_listDefault =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(m_list1, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProc)));
}

void Form1::createBottomRow() {
    // Until a project is read, "Beenden" is the only push button of this row enabled.
    constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
    m_cmdAll = placeControl(L"BUTTON", f1::kCmdAllCaption, kButton | WS_DISABLED, 0, f1::kCmdAll, IDC_CMDALL);
    placeControl(L"STATIC", f1::kLabel1_1Caption, SS_LEFT, 0, f1::kLabel1_1, IDC_LABEL1_1);
    m_chkBackup =
        placeControl(L"BUTTON", f1::kChkBackupCaption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, f1::kChkBackup, IDC_CHKBACKUP);
    SendMessageW(m_chkBackup, BM_SETCHECK, BST_CHECKED, 0);
    // The two buttons the designed window lacks follow the check box, left to
    // right along the bottom row, before "Starten" and "Beenden".
    m_cmdPreview =
        placeControl(L"BUTTON", f1::kCmdPreviewCaption, kButton | WS_DISABLED, 0, f1::kCmdPreview, IDC_CMDPREVIEW);
    m_cmdRestore =
        placeControl(L"BUTTON", f1::kCmdRestoreCaption, kButton | WS_DISABLED, 0, f1::kCmdRestore, IDC_CMDRESTORE);
    m_cmdStart = placeControl(L"BUTTON", f1::kCmdStartCaption, kButton | WS_DISABLED, 0, f1::kCmdStart, IDC_CMDSTART);
    m_cmdExit = placeControl(L"BUTTON", f1::kCmdExitCaption, kButton, 0, f1::kCmdExit, IDC_CMDEXIT);
}

void Form1::createBanner() {
    m_picTop = placeControl(kBannerClass, "", 0, 0, f1::kPicTop, IDC_PICTOP);
    // The picture shows at its own size, as the designed image control does.
    m_image1 = placeControl(m_picTop, L"STATIC", "", SS_BITMAP, 0, f1::kImage1, IDC_IMAGE1, nullptr);
    if (m_dpi.banner) SendMessageW(m_image1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_dpi.banner));
    placeControl(m_picTop, L"STATIC", f1::kLabel2Caption, SS_LEFT | SS_NOPREFIX, 0, f1::kLabel2, IDC_LABEL2,
                 m_dpi.titleFont);
    placeControl(m_picTop, L"STATIC", f1::kLabel3Caption, SS_LEFT | SS_NOPREFIX, 0, f1::kLabel3, IDC_LABEL3,
                 m_dpi.font);
}

void Form1::addAccessKeys() {
    addAccessKey(f1::kLabel1_0Caption, m_txtProject, false);
    addAccessKey(f1::kLabel1_1Caption, m_chkBackup, false);
    addAccessKey(f1::kCmdPreviewCaption, m_cmdPreview, true);
    addAccessKey(f1::kCmdRestoreCaption, m_cmdRestore, true);
    addAccessKey(f1::kCmdStartCaption, m_cmdStart, true);
    addAccessKey(f1::kCmdExitCaption, m_cmdExit, true);
}

HWND Form1::control(Form1Control id) const {
    HWND found = GetDlgItem(m_hwnd, id);
    return found != nullptr || m_picTop == nullptr ? found : GetDlgItem(m_picTop, id);
}

void Form1::addAccessKey(const char* caption, HWND target, bool clicks) {
    if (const wchar_t key = AccessKeyOf(caption)) m_accessKeys.push_back({key, target, clicks});
}

void Form1::show(int showCommand) {
    ShowWindow(m_hwnd, showCommand);
    UpdateWindow(m_hwnd);
}

bool Form1::backupChecked() const { return SendMessageW(m_chkBackup, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Form1::setBackupChecked(bool ticked) {
    SendMessageW(m_chkBackup, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form1::cmdOpen_Click() {
    SetFocus(m_txtProject);
    std::int32_t filterIndex = 0;
    std::string shownFolder;
    const std::string path = ShowOpenDialogWin32(m_hwnd, kProjectDialogFilter, kProjectDialogTitle,
                                                 m_state.openDialogFolder(), filterIndex, &shownFolder);
    showChoice(m_state.openDialogClosed(path, shownFolder));
}

void Form1::projectPathChosen(const std::string& path) { showChoice(m_state.projectChosen(path)); }

void Form1::showChoice(MainWindowState::Choice choice) {
    // The change of the text box reads the project. For a project group the
    // text is the project picked from it.
    if (choice == MainWindowState::Choice::WriteText) SetWindowTextUtf8(m_txtProject, m_state.chosenText());
}

void Form1::projectsGiven(const std::vector<std::string>& arguments) { showChoice(m_state.projectsGiven(arguments)); }

void Form1::filesDropped(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        if (DragQueryFileW(drop, i, path.data(), length + 1) == 0) continue;
        path.resize(length);
        paths.push_back(WideToUtf8(path));
    }
    DragFinish(drop);
    // Posted messages reach the window inside a modal loop too (a message
    // box, the choice of a group's project, a run's pumps), while the window
    // is disabled: nothing is taken then.
    if (IsWindowEnabled(m_hwnd)) showChoice(m_state.filesDropped(paths));
}

void Form1::command(int id, int code) {
    switch (id) {
    case IDC_CMDOPEN:
        if (code == BN_CLICKED) cmdOpen_Click();
        break;
    case IDC_TXTPROJECT:
        if (code == EN_CHANGE) m_state.projectTextChanged(WindowTextUtf8(m_txtProject));
        break;
    case IDC_CMDALL:
        if (code == BN_CLICKED) m_state.tickAll();
        break;
    case IDC_CMDSTART:
        if (code == BN_CLICKED && m_startHandler) m_startHandler();
        break;
    case IDC_CMDRESTORE:
        if (code == BN_CLICKED && m_restoreHandler) m_restoreHandler();
        break;
    case IDC_CMDPREVIEW:
        if (code == BN_CLICKED) showPreview(m_state.selectedIndex());
        break;
    case IDC_LIST1:
        if (code == LBN_SELCHANGE) {
            m_state.setSelectedIndex(static_cast<int>(SendMessageW(m_list1, LB_GETCURSEL, 0, 0)));
        } else if (code == LBN_DBLCLK && !m_doubleClickOnBox) {
            showPreview(static_cast<int>(SendMessageW(m_list1, LB_GETCURSEL, 0, 0)));
        }
        break;
    case IDC_CMDEXIT:
        if (code == BN_CLICKED) SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
        break;
    default:
        // Among them IDOK and IDCANCEL, which Enter and Esc send: no button
        // of this window is the default or the cancel button.
        break;
    }
}

void Form1::showPreview(int index) {
    if (const auto preview = PreviewForWindow(m_state, *this, index)) ShowPreviewWindow(m_hwnd, *preview);
}

bool Form1::handleAccessKey(wchar_t key) {
    const wchar_t lower = static_cast<wchar_t>(std::towlower(key));
    for (const AccessKey& access : m_accessKeys) {
        if (access.key != lower) continue;
        if (IsWindowEnabled(m_hwnd) && IsWindowEnabled(access.target)) {
            if (access.clicks) {
                SendMessageW(access.target, BM_CLICK, 0, 0);
            } else {
                SetFocus(access.target);
                // Shows the focus frame, as a focus moved by the keyboard does.
                SendMessageW(m_hwnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
            }
        }
        return true;
    }
    return false;
}

void Form1::typeAhead(wchar_t unit) {
    // A character beyond the first plane comes as two messages, one half each.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        m_pendingHighSurrogate = unit;
        return;
    }
    std::wstring character;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (m_pendingHighSurrogate == 0) return;
        character = {m_pendingHighSurrogate, unit};
    } else {
        character = {unit};
    }
    m_pendingHighSurrogate = 0;

    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(m_state.entryCount()));
    for (int i = 0; i < m_state.entryCount(); ++i) texts.push_back(m_state.entryText(i));
    const int current = static_cast<int>(SendMessageW(m_list1, LB_GETCARETINDEX, 0, 0));
    const int found =
        m_typeAhead.typed(WideToUtf8(character), static_cast<std::uint32_t>(GetMessageTime()), current, texts);
    if (found < 0) return;
    // Selected, scrolled into view and told to the window, as a selection
    // made with the keyboard is.
    SendMessageW(m_list1, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_LIST1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_list1));
}

int Form1::checkBoxSize() const { return std::min(m_itemHeight - 2, m_scale.y(195)); }

void Form1::toggleEntry(int index) {
    if (index < 0 || index >= m_state.entryCount()) return;
    m_state.setTicked(index, !m_state.isTicked(index));
}

void Form1::drawEntry(const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1)) {
        if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    const int index = static_cast<int>(item.itemID);
    if (index >= m_state.entryCount()) return;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool selected = (item.itemState & ODS_SELECTED) != 0 && !disabled;
    HDC dc = item.hDC;

    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    const int box = checkBoxSize();
    const int boxTop = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - box) / 2;
    RECT boxRect{item.rcItem.left + 2, boxTop, item.rcItem.left + 2 + box, boxTop + box};
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
    if (m_state.isTicked(index)) state |= DFCS_CHECKED;
    if (disabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &boxRect, DFC_BUTTON, state);

    // The mark stands in a column of its own at the right, as wide as the
    // widest mark of the list, so that it never covers the entry's text.
    const std::string mark = m_state.entryMark(index);
    const int markColumn = m_markColumnWidth > 0 ? m_markColumnWidth + 2 * kMarkPadding : 0;
    RECT markRect{item.rcItem.right - markColumn, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};

    // The text is cut in the middle where it does not fit, so that the file
    // name at its end stays readable; the selection marks the text as drawn.
    std::wstring text = Wide(m_state.entryText(index));
    const LONG textLeft = boxRect.right + 3;
    const LONG textRight = std::max<LONG>(textLeft, markRect.left - kMarkPadding);
    RECT fitted{textLeft + 2, item.rcItem.top, textRight - 2, item.rcItem.bottom};
    // DT_MODIFYSTRING writes the cut text back; it needs room for the ellipsis.
    text.append(4, L'\0');
    const int length = static_cast<int>(text.size() - 4);
    // A "&" in a member path is shown as itself.
    const UINT textFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS;
    DrawTextW(dc, text.data(), length, &fitted, textFormat | DT_CALCRECT | DT_MODIFYSTRING);
    text.resize(std::wcslen(text.c_str()));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT textRect{textLeft, item.rcItem.top, std::min<LONG>(textRight, textLeft + 4 + extent.cx), item.rcItem.bottom};
    if (selected) FillRect(dc, &textRect, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT inner{textRect.left + 2, textRect.top, textRect.right, textRect.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, textFormat);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &textRect);

    if (m_painted.size() < static_cast<std::size_t>(m_state.entryCount())) {
        m_painted.resize(static_cast<std::size_t>(m_state.entryCount()));
    }
    PaintedEntry& painted = m_painted[static_cast<std::size_t>(index)];
    painted = {WideToUtf8(text), mark, textRect, mark.empty() ? RECT{} : markRect};
    if (mark.empty()) return;

    // The number of old names, in dark red where the file cannot be converted.
    const std::wstring wideMark = Wide(mark);
    const bool alert = m_state.entryMarkAlerts(index);
    painted.markColour = disabled ? GetSysColor(COLOR_GRAYTEXT)
                         : alert  ? RGB(0xA0, 0, 0)
                                  : GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(dc, painted.markColour);
    RECT markText{markRect.left + kMarkPadding, markRect.top, markRect.right - kMarkPadding, markRect.bottom};
    DrawTextW(dc, wideMark.c_str(), static_cast<int>(wideMark.size()), &markText,
              DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
}

void Form1::measureMarks() {
    int widest = 0;
    HDC dc = GetDC(m_list1);
    HGDIOBJ old = SelectObject(dc, m_dpi.font);
    for (int i = 0; i < m_state.entryCount(); ++i) {
        const std::wstring mark = Wide(m_state.entryMark(i));
        if (mark.empty()) continue;
        SIZE size{};
        GetTextExtentPoint32W(dc, mark.c_str(), static_cast<int>(mark.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(m_list1, dc);
    m_markColumnWidth = widest;
}

std::string Form1::markPainted(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_painted.size()
               ? m_painted[static_cast<std::size_t>(index)].mark
               : std::string();
}

Form1::PaintedEntry Form1::entryPainted(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_painted.size() ? m_painted[static_cast<std::size_t>(index)]
                                                                            : PaintedEntry{};
}

void Form1::setBusy(bool busy) {
    m_busy = busy;
    SetCursor(SystemCursor(busy ? IDC_WAIT : IDC_ARROW));
}

void Form1::entriesReplaced() {
    m_typeAhead.reset();
    SendMessageW(m_list1, WM_SETREDRAW, FALSE, 0);
    SendMessageW(m_list1, LB_RESETCONTENT, 0, 0);
    const int count = m_state.entryCount();
    SendMessageW(m_list1, LB_INITSTORAGE, static_cast<WPARAM>(count), static_cast<LPARAM>(count) * 64);
    for (int i = 0; i < count; ++i) {
        SendMessageW(m_list1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(m_state.entryText(i)).c_str()));
    }
    SendMessageW(m_list1, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_list1, nullptr, TRUE);
    enableControl(m_list1, m_state.listEnabled());
    enableControl(m_cmdAll, m_state.cmdAllEnabled());
    enableControl(m_cmdStart, m_state.cmdStartEnabled());
    measureMarks();
}

void Form1::tickChanged(int index) {
    RECT r{};
    if (SendMessageW(m_list1, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
        InvalidateRect(m_list1, &r, FALSE);
    }
}

void Form1::allTicked() {
    // The boxes are drawn from the state: one repaint shows every tick.
    InvalidateRect(m_list1, nullptr, FALSE);
}

void Form1::showMessage(const MessageBoxRequest& request) { ShowMessageBox(m_hwnd, request); }

int Form1::chooseGroupProject(const GroupChoice& choice) { return ShowGroupChoice(m_hwnd, choice); }

void Form1::restoreEnabledChanged() { enableControl(m_cmdRestore, m_state.cmdRestoreEnabled()); }

void Form1::countsChanged() {
    m_painted.clear();
    measureMarks();
    InvalidateRect(m_list1, nullptr, FALSE);
}

void Form1::pumpCounting(bool atStart) {
    if (atStart) MakeNextPumpReal();
    PumpEvents(PumpPoint::Other);
}

void Form1::previewEnabledChanged() { enableControl(m_cmdPreview, m_state.cmdPreviewEnabled()); }

void Form1::enableControl(HWND control, bool enabled) {
    // A control that has the focus when it is disabled loses it, and the
    // keyboard would reach nothing until a click: the focus goes on to the
    // next control of the focus order that can take it.
    const bool hadFocus = !enabled && GetFocus() == control;
    EnableWindow(control, enabled ? TRUE : FALSE);
    if (hadFocus) focusNextAfter(control);
}

void Form1::focusNextAfter(HWND control) {
    // The system's own walk along the focus order skips hidden and disabled controls.
    HWND next = GetNextDlgTabItem(m_hwnd, control, FALSE);
    SetFocus(next != nullptr && next != control ? next : m_hwnd);
}

LRESULT Form1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // A message a step leaves alone (nullopt) goes on to the default handling.
    std::optional<LRESULT> handled;
    switch (message) {
    case WM_COMMAND: command(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_DROPFILES: filesDropped(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_MEASUREITEM: handled = measureEntry(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); break;
    case WM_DRAWITEM: handled = drawListEntry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); break;
    case WM_CTLCOLORSTATIC:
        handled = lockedTextColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        break;
    case WM_SETCURSOR: handled = busyCursor(); break;
    case WM_ACTIVATE: activated(LOWORD(wParam) != WA_INACTIVE); return 0;
    case WM_CLOSE: closeRequested(); return 0;
    case WM_DPICHANGED: applyDpi(DpiOfChange(wParam), SuggestedTopLeft(lParam)); return 0;
    case WM_GETDPISCALEDSIZE: *reinterpret_cast<SIZE*>(lParam) = windowSizeAt(static_cast<int>(wParam)); return TRUE;
    case WM_QUERYENDSESSION: sessionEnding(); return TRUE;
    case WM_DESTROY: SetKeyboardWindow(m_hwnd, nullptr); return 0;
    default: break;
    }
    return handled ? *handled : DefWindowProcW(m_hwnd, message, wParam, lParam);
}

std::optional<LRESULT> Form1::measureEntry(MEASUREITEMSTRUCT& measure) const {
    if (measure.CtlID != IDC_LIST1) return std::nullopt;
    measure.itemHeight = static_cast<UINT>(m_itemHeight);
    return TRUE;
}

std::optional<LRESULT> Form1::drawListEntry(const DRAWITEMSTRUCT& draw) {
    if (draw.CtlID != IDC_LIST1) return std::nullopt;
    drawEntry(draw);
    return TRUE;
}

std::optional<LRESULT> Form1::lockedTextColour(HDC dc, HWND control) const {
    // The locked text box looks like any text box, not like a disabled one.
    if (control != m_txtProject) return std::nullopt;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

std::optional<LRESULT> Form1::busyCursor() const {
    if (!m_busy) return std::nullopt;
    SetCursor(SystemCursor(IDC_WAIT));
    return TRUE;
}

void Form1::activated(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(m_hwnd, focus)) m_lastFocus = focus;
    } else if (m_lastFocus != nullptr && IsWindow(m_lastFocus) && IsWindowEnabled(m_lastFocus)) {
        SetFocus(m_lastFocus);
    } else if (m_lastFocus != nullptr && IsWindow(m_lastFocus)) {
        focusNextAfter(m_lastFocus);
    } else {
        SetFocus(m_txtProject);
    }
}

void Form1::closeRequested() {
    // A run pumps events while the window is disabled; it must not be
    // destroyed under the run's feet.
    if (!m_state.canClose()) return;
    // Counts still being taken are not wanted any more.
    m_state.stopCounting();
    DestroyWindow(m_hwnd);
}

SIZE Form1::windowSizeAt(int dpi) const {
    // The layout's own size at the new DPI, so that the rectangle the
    // system then suggests fits it.
    const PixelScale next({dpi, dpi});
    const RECT client = next.rect(f1::kClient);
    return WindowSizeFor(m_hwnd, {client.right - client.left, client.bottom - client.top}, next.dpi());
}

void Form1::sessionEnding() {
    // Windows is ending: a run stops as after "Abbrechen", each file its
    // old or its whole new content.
    if (m_state.isRunActive()) Module1::SetAbortRequested(true);
}

LRESULT Form1::handleList(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A click on an entry's box ticks or unticks it; a double click
        // elsewhere on an entry opens its preview (LBN_DBLCLK).
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        RECT client{};
        GetClientRect(m_list1, &client);
        const bool onBox = y >= 0 && y < client.bottom && x >= 0 && x < 2 + checkBoxSize() + 2;
        const bool wasOnBox = std::exchange(m_doubleClickOnBox, onBox && message == WM_LBUTTONDBLCLK);
        const LRESULT result = CallWindowProcW(m_listDefault, m_list1, message, wParam, lParam);
        m_doubleClickOnBox = wasOnBox;
        if (onBox) {
            const int top = static_cast<int>(SendMessageW(m_list1, LB_GETTOPINDEX, 0, 0));
            toggleEntry(top + y / m_itemHeight);
        }
        return result;
    }
    case WM_CHAR:
        // The space bar ticks or unticks the entry with the focus.
        if (wParam == L' ') {
            toggleEntry(static_cast<int>(SendMessageW(m_list1, LB_GETCARETINDEX, 0, 0)));
            return 0;
        }
        // Any other character searches the entries' texts, the characters
        // typed in quick succession together; the list's own search takes
        // each character for a search of its own.
        if (wParam > L' ' && wParam != 0x7F) {
            typeAhead(static_cast<wchar_t>(wParam));
            return 0;
        }
        break;
    default: break;
    }
    return CallWindowProcW(m_listDefault, m_list1, message, wParam, lParam);
}

LRESULT CALLBACK Form1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->m_hwnd = nullptr;
        if (form->m_closedHandler) form->m_closedHandler();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return form->handle(message, wParam, lParam);
    } catch (...) {
        ReportEscapedError(hwnd);
        return 0;
    }
}

LRESULT CALLBACK Form1::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    try {
        return form->handleList(message, wParam, lParam);
    } catch (...) {
        ReportEscapedError(GetParent(hwnd));
        return 0;
    }
}

LRESULT CALLBACK Form1::BannerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC) {
        // The banner's labels and picture lie on its white background.
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace tulvex::win32
