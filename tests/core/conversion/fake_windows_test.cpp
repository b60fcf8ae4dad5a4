#include "support/fake_windows.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "conversion/abort_requested.h"
#include "progress/draw_progress.h"

namespace tulvex {
namespace {

using test::FakeWindows;

TEST(FakeWindows, AnswersFromTheScriptInOrder) {
    FakeWindows windows;
    windows.expectMessage("Frage?", MsgAnswer::No);
    // An entry without a text accepts a box whatever it says; here it meets "Fertig".
    windows.expectMessage(MsgAnswer::Ok);
    EXPECT_EQ(windows.messageBox({"Frage?", std::nullopt, MsgButtons::YesNo, MsgIcon::Question}), MsgAnswer::No);
    EXPECT_EQ(windows.messageBox({"Fertig", std::nullopt, MsgButtons::Ok, MsgIcon::None}), MsgAnswer::Ok);
    EXPECT_EQ(windows.pendingAnswers(), 0u);
    ASSERT_EQ(windows.messages().size(), 2u);
    // 36 is the Windows style value: 4 for Yes/No plus 32 for the question icon.
    EXPECT_EQ(windows.messages()[0].style(), 36);
    EXPECT_EQ(windows.calls(), (std::vector<std::string>{"messageBox:Frage?", "messageBox:Fertig"}));
}

TEST(FakeWindows, FailsTheTestOnABoxOutsideTheScript) {
    EXPECT_NONFATAL_FAILURE(
        {
            FakeWindows windows;
            windows.messageBox({"Unerwartet", std::nullopt, MsgButtons::Ok, MsgIcon::None});
        },
        "unexpected message box (OK): \"Unerwartet\"");
    // The macro demands exactly one failure, so a box with the wrong text must also use up its
    // entry; otherwise the leftover would be reported as a second one.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeWindows windows;
            windows.expectMessage("Erwartet", MsgAnswer::Ok);
            windows.messageBox({"Anders", std::nullopt, MsgButtons::Ok, MsgIcon::None});
        },
        "expected \"Erwartet\"");
    EXPECT_NONFATAL_FAILURE(
        {
            FakeWindows windows;
            windows.expectMessage(MsgAnswer::Cancel);
            windows.messageBox({"Nur Ja oder Nein", std::nullopt, MsgButtons::YesNo, MsgIcon::None});
        },
        "is not a button of the box");
    // Nothing is shown here: the failure comes when the object goes out of scope with an answer
    // still queued, which is why it lives inside the statement.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeWindows windows;
            windows.expectMessage("Nie gezeigt", MsgAnswer::Ok);
        },
        "scripted message box never shown: \"Nie gezeigt\"");
}

TEST(FakeWindows, SetsAbortAtTheChosenPumpAndRunsTheHandler) {
    FakeWindows windows;
    std::vector<std::string> seen;
    windows.setPumpHandler(
        [&](int number, PumpPoint point) { seen.push_back(std::to_string(number) + test::ToString(point)); });
    // The number counts pumps from 1 across all points, so the second AfterLine is pump 3.
    windows.abortAtPump(3);
    windows.pumpEvents(PumpPoint::Other);
    windows.pumpEvents(PumpPoint::AfterLine);
    EXPECT_FALSE(Module1::IsAbortRequested());
    windows.pumpEvents(PumpPoint::AfterLine);
    EXPECT_TRUE(Module1::IsAbortRequested());
    EXPECT_EQ(seen, (std::vector<std::string>{"1Other", "2AfterLine", "3AfterLine"}));
    EXPECT_EQ(windows.pumpCount(), 3);
}

TEST(FakeWindows, RecordsTheRunsFaceInOrder) {
    FakeWindows windows;
    windows.addEntry("Form1.frm", true);
    windows.addEntry("Module1.bas", false);
    EXPECT_EQ(windows.entryCount(), 2);
    EXPECT_EQ(windows.tickedCount(), 1);
    EXPECT_TRUE(windows.backupChecked());  // ticked by design
    windows.setProgressTag("7");
    windows.loadProgress();
    EXPECT_EQ(windows.progressTag(), "100");  // a load starts from the design values
    windows.setCountCaption("Datei 1 von 1");
    // 1 in the range 0 to 4 gives the 25 in the fill and the text.
    DrawProgress(windows.overallBar(), 1, 0, 4, true);
    windows.showProgress();
    windows.setMainEnabled(false);
    windows.pumpEvents(PumpPoint::Other);
    windows.setMainEnabled(true);
    windows.unloadProgress();
    // Flags are logged as 0 or 1; adding entries and setting the tag leave no line.
    EXPECT_EQ(windows.calls(), (std::vector<std::string>{
                                   "loadProgress", "setCountCaption:Datei 1 von 1", "overallBar.autoRedraw:1",
                                   "overallBar.clear", "overallBar.fill:25", "overallBar.print:25 %", "showProgress",
                                   "setMainEnabled:0", "pump:Other", "setMainEnabled:1", "unloadProgress"}));
    EXPECT_EQ(windows.overallBarBox().lastDrawing().text, "25 %");
    // Drawing before showProgress is no misuse: what counts is being loaded, not being visible.
    EXPECT_EQ(windows.progressUsesWhileUnloaded(), 0);
    windows.setFileCaption("late");
    EXPECT_EQ(windows.progressUsesWhileUnloaded(), 1);
}

}  // namespace
}  // namespace tulvex
