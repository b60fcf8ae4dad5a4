// What a box's answer means to the question it asked.
#include "interfaces/message_box.h"

#include <gtest/gtest.h>

namespace tulvex {
namespace {

TEST(SettledAnswer, AnythingButTheOfferedAnswersIsWhatEscMeans) {
    const struct {
        MsgButtons buttons;
        MsgAnswer shown;
        MsgAnswer meant;
    } cases[] = {
        {MsgButtons::YesNo, MsgAnswer::Yes, MsgAnswer::Yes},
        {MsgButtons::YesNo, MsgAnswer::No, MsgAnswer::No},
        // Esc or the close box: some boxes report Cancel without such a button.
        {MsgButtons::YesNo, MsgAnswer::Cancel, MsgAnswer::No},
        {MsgButtons::YesNo, MsgAnswer::Ok, MsgAnswer::No},
        {MsgButtons::YesNoCancel, MsgAnswer::Yes, MsgAnswer::Yes},
        {MsgButtons::YesNoCancel, MsgAnswer::No, MsgAnswer::No},
        {MsgButtons::YesNoCancel, MsgAnswer::Cancel, MsgAnswer::Cancel},
        {MsgButtons::YesNoCancel, MsgAnswer::Ok, MsgAnswer::Cancel},
        {MsgButtons::Ok, MsgAnswer::Ok, MsgAnswer::Ok},
        {MsgButtons::Ok, MsgAnswer::Cancel, MsgAnswer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.buttons) << " " << static_cast<int>(c.shown));
        const MessageBoxRequest request{"Frage?", std::nullopt, c.buttons, MsgIcon::Question};
        EXPECT_EQ(SettledAnswer(request, c.shown), c.meant);
    }
}

}  // namespace
}  // namespace tulvex
