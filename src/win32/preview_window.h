#pragma once

#include "platform/windows_api.h"
#include "wizard/entry_preview.h"

namespace tulvex::win32 {

enum PreviewControl : int {
    IDC_TXTDIFF = 1301,
    IDC_LBLWARNINGS,
    IDC_LSTWARNINGS,
};

// The preview of one entry's change, modal over `owner`: the diff in a fixed
// font, removed and added lines coloured, the warnings below, and
// "Schließen" (IDOK, the default button; Esc closes it too). It opens at its
// designed size and can be resized and maximised; the diff grows with it.
void ShowPreviewWindow(HWND owner, const EntryPreview& preview);

}  // namespace tulvex::win32
