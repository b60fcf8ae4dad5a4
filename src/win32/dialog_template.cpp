/*
 * Builds a dialog template as one run of 16-bit words in the order Windows reads them. The
 * constructor writes the header, caption and font, then item() appends one control per call and
 * raises the count in the header.
 */
#include "win32/dialog_template.h"

#include "win32/window_kit.h"

namespace tulvex::win32 {

DialogTemplate::DialogTemplate(const std::string& caption, DWORD style, short width, short height) {
    add(style | DS_SETFONT);
    add(DWORD{0});  // extended style
    // An index stays valid when push_back moves the buffer; a pointer would not.
    m_countAt = m_words.size();
    m_words.push_back(0);  // number of items, counted by item()
    for (short value : {short{0}, short{0}, width, height}) m_words.push_back(static_cast<WORD>(value));
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the standard dialog class
    addText(caption);
    m_words.push_back(static_cast<WORD>(design::kFontPoints));
    addText(design::kFontFace);
}

void DialogTemplate::item(WORD atom, const std::string& text, DWORD style, short x, short y, short width, short height,
                          int id) {
    // After 21 words, one zero is added and the item starts at word 22, byte 44.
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

void DialogTemplate::add(DWORD value) {
    // Low word first, as a DWORD lies in memory on Windows.
    m_words.push_back(LOWORD(value));
    m_words.push_back(HIWORD(value));
}

void DialogTemplate::addText(const std::string& text) {
    for (wchar_t c : Wide(text)) m_words.push_back(static_cast<WORD>(c));
    m_words.push_back(0);
}

}  // namespace tulvex::win32
