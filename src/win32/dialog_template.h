#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace tulvex::win32 {

// A dialog template built in memory: the wizard's small modal windows need no
// resource script, and their texts come from the core. Sizes are dialog
// units, which follow the dialog's font (Verdana at the design size) and so
// the screen's DPI.
class DialogTemplate {
public:
    DialogTemplate(const std::string& caption, DWORD style, short width, short height);

    // `atom` names a standard class: 0x80 button, 0x82 static, 0x83 list box.
    void item(WORD atom, const std::string& text, DWORD style, short x, short y, short width, short height, int id);

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void add(DWORD value);
    void addText(const std::string& text);

    std::vector<WORD> m_words;
    std::size_t m_countAt = 0;
};

}  // namespace tulvex::win32
