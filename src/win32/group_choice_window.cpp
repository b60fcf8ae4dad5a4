#include "win32/group_choice_window.h"

#include <string>
#include <vector>

#include "win32/window_kit.h"

namespace tulvex::win32 {
namespace {

// A dialog template built in memory: the choice window needs no resource
// script, and its texts come from the core. Sizes are dialog units, which
// follow the dialog's font and so the screen's DPI.
class DialogTemplate {
public:
    DialogTemplate(const std::string& caption, DWORD style, short width, short height) {
        add(style | DS_SETFONT);
        add(DWORD{0});  // extended style
        m_countAt = m_words.size();
        m_words.push_back(0);  // number of items, counted by item()
        for (short value : {short{0}, short{0}, width, height}) m_words.push_back(static_cast<WORD>(value));
        m_words.push_back(0);  // no menu
        m_words.push_back(0);  // the standard dialog class
        addText(caption);
        m_words.push_back(static_cast<WORD>(design::kFontPoints));
        addText(design::kFontFace);
    }

    // `atom` names a standard class: 0x80 button, 0x82 static, 0x83 list box.
    void item(WORD atom, const std::string& text, DWORD style, short x, short y, short width, short height, int id) {
        if (m_words.size() % 2 != 0) m_words.push_back(0);  // items start on a DWORD
        add(WS_CHILD | WS_VISIBLE | style);
        add(DWORD{0});
        for (short value : {x, y, width, height}) m_words.push_back(static_cast<WORD>(value));
        m_words.push_back(static_cast<WORD>(id));
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
        addText(text);
        m_words.push_back(0);  // no creation data
        ++m_words[m_countAt];
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void add(DWORD value) {
        m_words.push_back(LOWORD(value));
        m_words.push_back(HIWORD(value));
    }
    void addText(const std::string& text) {
        for (wchar_t c : Wide(text)) m_words.push_back(static_cast<WORD>(c));
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
    std::size_t m_countAt = 0;
};

int Selection(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_CHOICE_LIST, LB_GETCURSEL, 0, 0));
}

void ShowOkState(HWND dialog, const GroupChoice& choice) {
    EnableWindow(GetDlgItem(dialog, IDOK), choice.canLoad(Selection(dialog)) ? TRUE : FALSE);
}

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto& choice = *reinterpret_cast<const GroupChoice*>(lParam);
        HWND list = GetDlgItem(dialog, IDC_CHOICE_LIST);
        for (const std::string& item : choice.items) {
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
        }
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(choice.initial), 0);
        ShowOkState(dialog, choice);
        SetFocus(list);
        return FALSE;  // the focus is set
    }
    const auto* choice = reinterpret_cast<const GroupChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || choice == nullptr) return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int selected = Selection(dialog);
    if (id == IDC_CHOICE_LIST && code == LBN_SELCHANGE) {
        ShowOkState(dialog, *choice);
    } else if ((id == IDC_CHOICE_LIST && code == LBN_DBLCLK) || id == IDOK) {
        if (choice->canLoad(selected)) EndDialog(dialog, selected);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, -1);
    } else {
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int ShowGroupChoice(HWND owner, const GroupChoice& choice) {
    DialogTemplate dialog(GroupChoice::Title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 240,
                          160);
    dialog.item(0x82, choice.prompt, SS_LEFT | SS_NOPREFIX, 7, 7, 226, 26, IDC_CHOICE_PROMPT);
    dialog.item(0x83, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 36, 226, 96,
                IDC_CHOICE_LIST);
    dialog.item(0x80, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 139, 50, 14, IDOK);
    dialog.item(0x80, "Abbrechen", WS_TABSTOP | BS_PUSHBUTTON, 183, 139, 50, 14, IDCANCEL);
    const INT_PTR picked = DialogBoxIndirectParamW(AppInstance(), dialog.get(), owner, &ChoiceProc,
                                                   reinterpret_cast<LPARAM>(&choice));
    return picked >= 0 && choice.canLoad(static_cast<int>(picked)) ? static_cast<int>(picked) : -1;
}

}  // namespace tulvex::win32
