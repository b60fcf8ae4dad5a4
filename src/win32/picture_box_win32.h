#pragma once

#include <string>

#include "platform/windows_api.h"
#include "progress/recorded_picture.h"
#include "wizard/form_design.h"
#include "win32/window_kit.h"

namespace tulvex::win32 {

// A picture box as a child window: a thin border around an inner area whose
// scale is its size in pixels. The recorded picture is rendered into a memory
// bitmap only when it differs from the one on screen; that check runs once the
// caller has finished drawing, when messages are next handled, so a bar
// redrawn to the same picture after every line costs no painting at all.
class PictureBoxWin32 final : public RecordedPicture {
public:
    static constexpr Colour kBackground = 0x00FFFFFF;
    static constexpr Colour kBorder = 0x00A0A0A0;
    static constexpr int kBorderWidth = 1;

    PictureBoxWin32(HWND parent, const design::TwipsRect& where, const PixelScale& scale, int id, HFONT font);
    ~PictureBoxWin32() override;
    PictureBoxWin32(const PictureBoxWin32&) = delete;
    PictureBoxWin32& operator=(const PictureBoxWin32&) = delete;

    HWND hwnd() const { return m_hwnd; }

    // Moves the box to its designed place at another DPI, with the font of
    // that DPI (the caller's). The picture drawn so far is shown scaled to
    // the new size until the next drawing, which starts from scratch (clear)
    // at the new scale.
    void relayout(const design::TwipsRect& where, const PixelScale& scale, HFONT font);

    double scaleWidth() const override { return m_innerWidth; }
    double scaleHeight() const override { return m_innerHeight; }

    // How often the picture was rendered for the screen; lets tests see that
    // an unchanged picture costs nothing.
    int renderCount() const { return m_renderCount; }
    // The colour of one pixel of the inner area as the screen shows it.
    Colour shownPixel(int x, int y) const;

protected:
    double measureTextWidth(const std::string& text) const override;
    double measureLineHeight() const override;
    void pictureChanged() override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void checkPicture();
    void render();
    void paint();
    // The memory bitmap of the inner area at the window's size.
    bool makeBitmap();

    HWND m_hwnd = nullptr;
    HFONT m_font;
    int m_innerWidth = 0;
    int m_innerHeight = 0;
    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    bool m_checkPosted = false;
    int m_renderCount = 0;
    // From the coordinates the picture was drawn in to the inner area's
    // pixels: 1 but between a change of DPI and the next drawing.
    double m_renderScaleX = 1;
    double m_renderScaleY = 1;
};

}  // namespace tulvex::win32
