#pragma once

#include <memory>
#include <string>

#include "platform/windows_api.h"
#include "win32/picture_box_win32.h"
#include "win32/pump_events.h"
#include "win32/window_kit.h"

namespace tulvex::win32 {

enum ProgressControl : int {
    IDC_LBLCOUNT = 1101,
    IDC_LBLFILE,
    IDC_PICPROGRESS1,
    IDC_PICPROGRESS2,
    IDC_CMDABORT,
};

// The progress window of a conversion run. Constructing it loads it from its
// design values (not shown) with `owner` as its owner window; destroying it
// unloads it. It has no control box and refuses close requests: during a run
// "Abbrechen" is the only way out, and the run itself unloads the window. An
// owned window keeps its own enabled state when the run disables its owner.
class frmProgress final : private KeyboardWindow {
public:
    explicit frmProgress(HWND owner);
    ~frmProgress() override;
    frmProgress(const frmProgress&) = delete;
    frmProgress& operator=(const frmProgress&) = delete;

    HWND hwnd() const { return m_hwnd; }
    // Shows the window modeless, centred over its owner and in front of it.
    void show();

    void setCountCaption(const std::string& caption);
    void setFileCaption(const std::string& caption);
    PictureBoxWin32& picProgress1() { return *m_picProgress1; }
    PictureBoxWin32& picProgress2() { return *m_picProgress2; }

    // The window's own tag: the rewriter takes the file bar's maximum from it.
    const std::string& tag() const { return m_tag; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void cmdAbort_Click();
    // Lays the window out again at the DPI of the screen it moved to (its
    // top left corner at `topLeft`): the controls at their twips, the font
    // and the bars' pictures at that DPI.
    void applyDpi(ScreenDpi dpi, POINT topLeft);
    SIZE clientSize() const;
    bool handleAccessKey(wchar_t) override { return false; }

    HWND m_owner;
    HWND m_hwnd = nullptr;
    HWND m_lblCount = nullptr;
    HWND m_lblFile = nullptr;
    HWND m_cmdAbort = nullptr;
    PixelScale m_scale;
    HFONT m_font = nullptr;
    std::unique_ptr<PictureBoxWin32> m_picProgress1;
    std::unique_ptr<PictureBoxWin32> m_picProgress2;
    std::string m_tag = design::progress::kTag;
};

}  // namespace tulvex::win32
