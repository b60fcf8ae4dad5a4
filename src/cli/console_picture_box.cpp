/*
 * Empties the box for new text, since print only appends.
 */
#include "cli/console_picture_box.h"

namespace tulvex::cli {

void ConsolePictureBox::clear() {
    m_text.clear();
    m_x = 0;
    m_y = 0;
}

}  // namespace tulvex::cli
