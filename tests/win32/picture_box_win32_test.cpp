// The progress window and its bars on the Win32 API.
#include <gtest/gtest.h>

#include "progress/draw_progress.h"
#include "win32/frm_progress.h"
#include "wizard_face.h"

namespace tulvex::test {
namespace {

using namespace win32;

class ProgressWin32 : public WizardFace {};

TEST_F(ProgressWin32, LoadsFromItsDesignValues) {
    frmProgress progress(m_form->hwnd());
    wchar_t text[64] = {};
    GetWindowTextW(progress.hwnd(), text, 64);
    EXPECT_EQ(std::wstring(text), L"Fortschritt...");
    // No control box: no system menu and no close button.
    EXPECT_EQ(GetWindowLongW(progress.hwnd(), GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_EQ(GetWindow(progress.hwnd(), GW_OWNER), m_form->hwnd());
    EXPECT_FALSE(IsWindowVisible(progress.hwnd()));
    EXPECT_EQ(progress.tag(), "100");
    // Mnemonics off in both labels: a "&" in a file name shows as itself.
    for (int id : {IDC_LBLCOUNT, IDC_LBLFILE}) {
        EXPECT_NE(GetWindowLongW(GetDlgItem(progress.hwnd(), id), GWL_STYLE) & SS_NOPREFIX, 0);
    }
    progress.setFileCaption("A&B.frm");
    GetWindowTextW(GetDlgItem(progress.hwnd(), IDC_LBLFILE), text, 64);
    EXPECT_EQ(std::wstring(text), L"A&B.frm");

    // Shown over its owner, which a run disables: the window stays usable.
    progress.show();
    EnableWindow(m_form->hwnd(), FALSE);
    EXPECT_TRUE(IsWindowVisible(progress.hwnd()));
    EXPECT_TRUE(IsWindowEnabled(progress.hwnd()));
    // A close request is refused.
    SendMessageW(progress.hwnd(), WM_CLOSE, 0, 0);
    PumpWaiting();
    EXPECT_TRUE(IsWindow(progress.hwnd()));
    EnableWindow(m_form->hwnd(), TRUE);
}

TEST_F(ProgressWin32, BarsArePaintedOnlyWhenThePictureChanges) {
    frmProgress progress(m_form->hwnd());
    progress.show();
    PictureBoxWin32& bar = progress.picProgress1();
    PumpWaiting();
    const int before = bar.renderCount();

    DrawProgress(bar, 50, 0, 100, true);
    PumpWaiting();
    EXPECT_EQ(bar.renderCount(), before + 1);
    // The left half is the bar's colour, the right end the background.
    const Colour left = bar.shownPixel(2, static_cast<int>(bar.scaleHeight()) / 2);
    const Colour right =
        bar.shownPixel(static_cast<int>(bar.scaleWidth()) - 2, static_cast<int>(bar.scaleHeight()) / 2);
    EXPECT_NE(left, PictureBoxWin32::kBackground);
    EXPECT_EQ(right, PictureBoxWin32::kBackground);

    // The same picture once per line costs nothing.
    for (int line = 0; line < 50; ++line) DrawProgress(bar, 50, 0, 100, true);
    PumpWaiting();
    EXPECT_EQ(bar.renderCount(), before + 1);
    DrawProgress(bar, 51, 0, 100, true);
    PumpWaiting();
    EXPECT_EQ(bar.renderCount(), before + 2);
}

}  // namespace
}  // namespace tulvex::test
