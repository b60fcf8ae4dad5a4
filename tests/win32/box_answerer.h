#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/message_box.h"
#include "platform/windows_api.h"

namespace tulvex::test {

// A message box of the system as a person sees it.
struct SeenBox {
    HWND box = nullptr;  // open while the answer is picked
    HWND owner = nullptr;
    std::string title;
    std::string text;
    MsgIcon icon = MsgIcon::None;
    // The buttons' IDs (IDOK, IDYES, ...) and captions, in the box's order.
    std::vector<std::pair<int, std::string>> buttons;

    std::string captionOf(int id) const;
};

// Watches the user-interface thread's windows from a thread of its own, the
// way a person watches the screen: every message box that opens there is read
// (owner, title, text, icon, buttons) and answered by pressing the button
// `answer` picks (or Esc, for kEscape). The system's MessageBoxW is used as it is; its modal loop on
// the watched thread handles the press. `whileRunning`, when set, is called
// over and over on the watching thread while no box is open. One answerer
// watches a thread at a time: a second one would answer the same boxes.
class BoxAnswerer {
public:
    // An answer that presses Esc in the box instead of a button.
    static constexpr int kEscape = -1;
    using Answer = std::function<int(const SeenBox&)>;
    BoxAnswerer(DWORD uiThread, Answer answer, std::function<void()> whileRunning = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    std::vector<SeenBox> seen() const;

private:
    void watch();
    bool answerOpenBoxes();

    DWORD m_uiThread;
    Answer m_answer;
    std::function<void()> m_whileRunning;
    mutable std::mutex m_mutex;
    std::vector<SeenBox> m_seen;
    std::set<HWND> m_answered;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Reads a box of the system's message box class (#32770).
SeenBox ReadBox(HWND box);

// The first visible top-level window of `thread` with the window class `cls`.
HWND FindThreadWindow(DWORD thread, const wchar_t* cls);

}  // namespace tulvex::test
