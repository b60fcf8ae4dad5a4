/*
 * Plays the user for modal boxes: a watching thread looks for a visible #32770 window of the
 * thread under test, reads it and posts the chosen key or button to it. The watched thread may sit
 * in the box's modal loop meanwhile, because the answer comes from outside it. m_seen is shared
 * under the mutex, while m_answered is used by the watching thread alone and keeps an open box
 * from being answered twice.
 */
#include "box_answerer.h"

#include <chrono>

#include "platform/wide_text.h"

namespace tulvex::test {
namespace {

std::string TextOf(HWND window) {
    // Longer text is cut at 1023 characters, which leaves room for the closing null.
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return WideToUtf8(buffer);
}

std::string ClassOf(HWND window) {
    wchar_t buffer[64] = {};
    GetClassNameW(window, buffer, 64);
    return WideToUtf8(buffer);
}

// Stock icons are shared, so loading one again gives the same handle and comparing handles is
// enough. No icon, or one outside the table, reads as None.
MsgIcon IconOf(HICON icon) {
    const struct {
        LPCSTR id;
        MsgIcon icon;
    } icons[] = {
        {IDI_HAND, MsgIcon::Critical}, {IDI_QUESTION, MsgIcon::Question}, {IDI_ASTERISK, MsgIcon::Information}};
    for (const auto& known : icons) {
        if (icon != nullptr && icon == LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(known.id))) return known.icon;
    }
    return MsgIcon::None;
}

struct Search {
    const wchar_t* cls;
    HWND found = nullptr;
};

}  // namespace

std::string SeenBox::captionOf(int id) const {
    for (const auto& [buttonId, caption] : buttons) {
        if (buttonId == id) return caption;
    }
    return {};
}

SeenBox ReadBox(HWND box) {
    SeenBox seen;
    seen.box = box;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.title = TextOf(box);
    // The text is the static without a tab stop that is not the icon; the
    // buttons are the visible push buttons, in the order the box made them.
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const std::string cls = ClassOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (cls == "Static") {
            // The static's type is a number in the low style bits, not a flag, so it is masked out
            // and compared whole.
            if ((style & SS_TYPEMASK) == SS_ICON) {
                seen.icon = IconOf(reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)));
            } else if (seen.text.empty()) {
                seen.text = TextOf(child);
            }
        } else if (cls == "Button") {
            seen.buttons.emplace_back(GetDlgCtrlID(child), TextOf(child));
        }
    }
    // The box shows CR LF as a line break; the text keeps what it was given.
    return seen;
}

HWND FindThreadWindow(DWORD thread, const wchar_t* cls) {
    Search search{cls};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (IsWindowVisible(window) && std::wstring(name) == s->cls) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BoxAnswerer::BoxAnswerer(DWORD uiThread, Answer answer, std::function<void()> whileRunning)
    : m_uiThread(uiThread), m_answer(std::move(answer)), m_whileRunning(std::move(whileRunning)) {
    // Started in the body, once the members that watch() uses are set up.
    m_thread = std::thread([this] { watch(); });
}

BoxAnswerer::~BoxAnswerer() {
    m_stop = true;
    // Waits for the current pass to end, including a callback that is still running.
    m_thread.join();
}

std::vector<SeenBox> BoxAnswerer::seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

bool BoxAnswerer::answerOpenBoxes() {
    HWND box = FindThreadWindow(m_uiThread, L"#32770");
    if (box == nullptr) return false;
    if (m_answered.count(box) != 0) return true;  // pressed already; closing
    const SeenBox seen = ReadBox(box);
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(seen);
    }
    m_answered.insert(box);
    // Called without the lock held, so the callback may itself call seen().
    const int button = m_answer(seen);
    if (button == kEscape) {
        // The box's own modal loop takes the key as a person's Esc.
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
        // Bits 30 and 31 mark a key that was down and is now released, as a real WM_KEYUP carries
        // them.
        PostMessageW(box, WM_KEYUP, VK_ESCAPE, 1 | (1u << 30) | (1u << 31));
        return true;
    }
    // Posted, not sent: the box's own loop handles the press and this thread does not wait for it.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    return true;
}

void BoxAnswerer::watch() {
    while (!m_stop) {
        // A closed box's handle may come back for the next box.
        for (auto it = m_answered.begin(); it != m_answered.end();) {
            it = IsWindow(*it) ? std::next(it) : m_answered.erase(it);
        }
        // A box that was answered but is still closing counts as open here, so whileRunning waits
        // until it has gone.
        if (!answerOpenBoxes() && m_whileRunning) m_whileRunning();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace tulvex::test
