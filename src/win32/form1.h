#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows_api.h"
#include <shellapi.h>
#include "wizard/main_window.h"
#include "wizard/type_ahead.h"
#include "win32/pump_events.h"
#include "win32/window_kit.h"

namespace tulvex::win32 {

// The control IDs of Form1, for GetDlgItem. None is 1 or 2: the system's
// dialog navigation sends those for Enter and Esc, which belong to no button.
enum Form1Control : int {
    IDC_LABEL1_0 = 1001,
    IDC_TXTPROJECT,
    IDC_CMDOPEN,
    IDC_LIST1,
    IDC_CMDALL,
    IDC_CMDPREVIEW,
    IDC_LABEL1_1,
    IDC_CHKBACKUP,
    IDC_CMDRESTORE,
    IDC_CMDSTART,
    IDC_CMDEXIT,
    IDC_PICTOP,
    IDC_IMAGE1,
    IDC_LABEL2,
    IDC_LABEL3,
};

// The wizard's main window on the Win32 API: its controls and their events,
// wired to the window's behaviour in MainWindowState, whose view it is. The
// list is owner-drawn with a check box per entry, in the state's list order.
class Form1 final : private MainWindowView, private KeyboardWindow {
public:
    // Creates the window and its controls from their design values, hidden.
    Form1();
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    HWND hwnd() const { return m_hwnd; }
    // A control by its ID, the banner's controls included.
    HWND control(Form1Control id) const;
    void show(int showCommand);

    MainWindowState& state() { return m_state; }
    const MainWindowState& state() const { return m_state; }

    bool backupChecked() const;
    void setBackupChecked(bool ticked);

    // What the click of cmdOpen does once its dialog returned a path (native,
    // empty when cancelled): a project is read, a project group offers its
    // projects in a choice window first.
    void projectPathChosen(const std::string& path);
    // The projects named on the command line (UTF-8 from the wide command
    // line): the first is read as if chosen in the open dialog (see
    // MainWindowState::projectsGiven).
    void projectsGiven(const std::vector<std::string>& arguments);

    // The clicks of cmdStart and cmdRestore; until a handler is set they do nothing.
    void setStartHandler(std::function<void()> handler) { m_startHandler = std::move(handler); }
    void setRestoreHandler(std::function<void()> handler) { m_restoreHandler = std::move(handler); }
    // Called once the window is gone (closed by the user or by cmdExit).
    void setClosedHandler(std::function<void()> handler) { m_closedHandler = std::move(handler); }

    // Whether the screen-wide hourglass is on.
    bool isBusy() const { return m_busy; }
    // The mark each entry showed when it was last painted (its number of old
    // names, or why its file cannot be converted); lets tests see the counts
    // on the screen.
    std::string markPainted(int index) const;
    // An entry as it was last painted: its text as shown (cut in the middle
    // where it does not fit), its mark and the mark's colour, and where each
    // stands in the list.
    struct PaintedEntry {
        std::string text;
        std::string mark;
        RECT textRect{};
        RECT markRect{};
        COLORREF markColour = 0;
    };
    PaintedEntry entryPainted(int index) const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK BannerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleList(UINT message, WPARAM wParam, LPARAM lParam);
    // The steps of handle(), one per message; those that answer nullopt
    // leave the message to the default handling.
    std::optional<LRESULT> measureEntry(MEASUREITEMSTRUCT& measure) const;
    std::optional<LRESULT> drawListEntry(const DRAWITEMSTRUCT& draw);
    std::optional<LRESULT> lockedTextColour(HDC dc, HWND control) const;
    std::optional<LRESULT> busyCursor() const;
    void activated(bool active);
    void closeRequested();
    SIZE windowSizeAt(int dpi) const;
    void sessionEnding();
    // The controls, made from their design values in focus order.
    void createControls();
    void createProjectRow();
    void createList();
    void createBottomRow();
    void createBanner();
    void addAccessKeys();
    // A control at its designed place on `parent` (this window or the
    // banner), kept in m_placed for a change of DPI; the first form places
    // one on this window in the window's font.
    HWND placeControl(HWND parent, const wchar_t* cls, const char* text, DWORD style, DWORD exStyle,
                      const design::TwipsRect& where, int id, HFONT font);
    HWND placeControl(const wchar_t* cls, const char* text, DWORD style, DWORD exStyle, const design::TwipsRect& where,
                      int id);
    // Destroys the window and frees the fonts, icons and pictures.
    void release();

    // The fonts and pictures at the DPI of m_scale; each control placed from
    // its designed twips at that DPI. A window moved to a screen of another
    // DPI is laid out again (WM_DPICHANGED), its top left corner at
    // `topLeft` when given.
    struct DpiResources {
        HFONT font = nullptr;
        HFONT titleFont = nullptr;
        HICON iconBig = nullptr;
        HICON iconSmall = nullptr;
        HICON openIcon = nullptr;
        HBITMAP banner = nullptr;
    };
    DpiResources loadDpiResources() const;
    static void freeDpiResources(const DpiResources& resources);
    void applyDpi(ScreenDpi dpi, std::optional<POINT> topLeft);
    int entryHeight() const;
    SIZE clientSize() const;

    void cmdOpen_Click();
    void showChoice(MainWindowState::Choice choice);
    // WM_DROPFILES: files dropped from Explorer (see MainWindowState::filesDropped).
    void filesDropped(HDROP drop);
    void showPreview(int index);
    void command(int id, int code);
    void toggleEntry(int index);
    // A character typed in the list: goes to the entry whose text begins
    // with what was typed in quick succession (see TypeAhead).
    void typeAhead(wchar_t unit);
    void drawEntry(const DRAWITEMSTRUCT& item);
    // The width of the widest mark of the list, for the marks' column.
    void measureMarks();
    // Enables or disables a control; a disabled control passes the focus on.
    void enableControl(HWND control, bool enabled);
    void focusNextAfter(HWND control);
    int checkBoxSize() const;

    // MainWindowView
    void setBusy(bool busy) override;
    void entriesReplaced() override;
    void tickChanged(int index) override;
    void allTicked() override;
    void showMessage(const MessageBoxRequest& request) override;
    int chooseGroupProject(const GroupChoice& choice) override;
    void restoreEnabledChanged() override;
    void pumpCounting(bool atStart) override;
    void countsChanged() override;
    void previewEnabledChanged() override;

    // KeyboardWindow
    bool handleAccessKey(wchar_t key) override;

    // An access key: Alt with the letter marked by "&" in a caption. A
    // label's key moves the focus to the control after it; a button's key
    // clicks it. Each only while its control is enabled.
    struct AccessKey {
        wchar_t key;
        HWND target;
        bool clicks;
    };
    void addAccessKey(const char* caption, HWND target, bool clicks);

    MainWindowState m_state{*this};
    PixelScale m_scale;
    std::vector<AccessKey> m_accessKeys;
    DpiResources m_dpi;
    // Every control with its designed place; `title` for the banner's title,
    // which has a font of its own.
    struct Placed {
        HWND control;
        design::TwipsRect where;
        bool title;
    };
    std::vector<Placed> m_placed;
    int m_itemHeight = 16;

    HWND m_hwnd = nullptr;
    HWND m_picTop = nullptr;
    HWND m_image1 = nullptr;
    HWND m_cmdOpen = nullptr;
    HWND m_txtProject = nullptr;
    HWND m_list1 = nullptr;
    HWND m_cmdAll = nullptr;
    HWND m_cmdPreview = nullptr;
    HWND m_cmdRestore = nullptr;
    HWND m_chkBackup = nullptr;
    HWND m_cmdStart = nullptr;
    HWND m_cmdExit = nullptr;
    WNDPROC m_listDefault = nullptr;
    // The control that had the focus when the window was last deactivated;
    // a plain window does not give it back on its own.
    HWND m_lastFocus = nullptr;
    bool m_busy = false;
    // Set while a double click on an entry's box is handled: that ticks and
    // unticks the entry, and opens no preview.
    bool m_doubleClickOnBox = false;
    TypeAhead m_typeAhead;
    wchar_t m_pendingHighSurrogate = 0;
    std::vector<PaintedEntry> m_painted;
    int m_markColumnWidth = 0;

    std::function<void()> m_startHandler;
    std::function<void()> m_restoreHandler;
    std::function<void()> m_closedHandler;
};

}  // namespace tulvex::win32
