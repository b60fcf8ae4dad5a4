#pragma once

#include <optional>
#include <string>

namespace tulvex {

// The message box of the window toolkit: buttons and icon as the classic style
// values define them; the first button is the default. Texts are UTF-8, and
// CR LF in the text breaks the line. Without a title the box bears the
// application's title.
enum class MsgButtons { Ok = 0, YesNoCancel = 3, YesNo = 4 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Information = 64 };
enum class MsgAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string text;
    std::optional<std::string> title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;

    int style() const { return static_cast<int>(buttons) + static_cast<int>(icon); }
};

// What an answer means to the question asked. Boxes differ in what they
// return for Esc or for being closed: one without a cancel button may still
// report Cancel, or something else entirely. A Yes/No question has only the
// two answers, and anything but "Ja" is "Nein"; with a cancel button anything
// but "Ja" and "Nein" is "Abbrechen"; a box with only "OK" answers OK.
inline MsgAnswer SettledAnswer(const MessageBoxRequest& request, MsgAnswer answer) {
    switch (request.buttons) {
    case MsgButtons::YesNo: return answer == MsgAnswer::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    case MsgButtons::YesNoCancel:
        return answer == MsgAnswer::Yes || answer == MsgAnswer::No ? answer : MsgAnswer::Cancel;
    case MsgButtons::Ok: break;
    }
    return MsgAnswer::Ok;
}

}  // namespace tulvex
