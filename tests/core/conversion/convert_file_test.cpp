/*
 * Checks the percentage of the file bar and the conversion of a member, from the bytes written to
 * the order of calls. FileBarValue is tested against worked numbers, and FileBarValues, which
 * keeps state between calls, is then tested against FileBarValue. The ConvertFile tests write a
 * member into a TempFolder, run the conversion with a FakeWindows that records captions, drawings
 * and pumps, and compare the result, the bytes and the number of entries left. Where the way to
 * the result matters, a RecordingFileSystem lists the file operations; it is not passed to
 * ConvertFile and has to exist before the call.
 */
#include "conversion/convert_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "member_text.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "support/recording_file_system.h"
#include "support/fake_windows.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;
using enum ConvertResult;

// The old name in the caption has to survive every conversion, as it comes before the marker line.
// The text holds no marker itself, so alone it is a member without a code part.
const std::string kDesigner =
    "VERSION 5.00\r\n"
    "Begin VB.Form Form1\r\n"
    "   Caption         =   \"tulvex.popup\"\r\n"
    "End\r\n";

// Counts entries of any type directly in the folder. Tests compare it with the number of files
// they made, so a temporary file left under an unexpected name shows too.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The name of this test run's temporary file for `name` in `dir`.
std::string OwnTemporary(const TempFolder& dir, const std::string& name) {
    // Given in the internal path form, the one in which the recorded file operations are compared.
    return dir.internal(std::string(kTemporaryPrefix) + RunToken() + "-" + name);
}

TEST(FileBarValue, IsThePercentageOfTheBytesRead) {
    const struct {
        // The position in blocks of 128 bytes, while the length is in bytes: 2 of 300 means 256 /
        // 300, which is 85.33 and gives 85.
        std::uint64_t position128;
        std::uint64_t length;
        // The value is not held to 100. Position 3 of 300 bytes gives 128, and limiting it is left
        // to the drawing.
        int expected;
    } cases[] = {
        {0, 300, 0},   {1, 300, 43},  // 128 / 300
        {2, 300, 85},                 // 256 / 300
        {3, 300, 128},                // the position is in whole blocks, so it passes the end
        {1, 1024, 13},                // 12.5 rounds half up
        {1, 128, 100}, {1, 1, 12800}, {16777215, 2147483520, 100},  // the largest byte position a 32-bit number holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position128) + " / " + std::to_string(c.length));
        EXPECT_EQ(FileBarValue(c.position128, c.length), c.expected);
    }
}

TEST(FileBarValue, OverflowIsError6) {
    // In the first pair the byte position overflows: 16777216 * 128 = 2147483648, one more than a
    // signed 32-bit number holds, though the percentage would be just 72. In the second the
    // position is small, but 3 * 128 * 100 = 38400 passes 32767.
    for (const auto& [position128, length] : {std::pair<std::uint64_t, std::uint64_t>{16777216, 3000000000},
                                              {3, 1}}) {  // 38400 percent is no 16-bit number
        SCOPED_TRACE(position128);
        try {
            FileBarValue(position128, length);
            // Reached only when the call above returned, which means that the overflow went
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::Overflow);
        }
    }
}

// Error 6 as -6, so that values and errors compare in one.
template <typename Compute>
int ValueOrError(Compute compute) {
    try {
        // Positions and lengths are unsigned, so a percentage is not negative and cannot be
        // mistaken for a negated error number.
        return compute();
    } catch (const RunError& e) {
        // Only a RunError becomes a value; another exception passes through and fails the test.
        return -e.number();
    }
}

// The rewriter asks for the value after every line, in reading order, and
// computes it only where it changes. It must give what FileBarValue gives
// at every position: lengths around the 128-byte unit and the percent steps,
// one as large as a big member, positions one by one and in jumps (long
// lines), past the length (a file that grew while it was read) into the
// 16-bit overflow, and up to the 32-bit one.
TEST(FileBarValues, AgreeWithFileBarValueAtEveryPosition) {
    // Length 128 gives 100 percent a block, so position 327 still fits 16 bits with 32700 and 328
    // overflows with 32800. At length 12800 a block is exactly one percent, and its neighbours
    // 12799 and 12801 shift the rounding. The last range crosses position 16777216, where the byte
    // position leaves 32 bits.
    const struct {
        std::uint64_t length;
        std::uint64_t from;
        std::uint64_t to;
    } cases[] = {
        {1, 0, 10},
        {2, 0, 10},
        {127, 0, 40},
        {128, 0, 400},
        {129, 0, 400},
        {300, 0, 400},
        {1024, 0, 3000},
        {12799, 0, 3000},
        {12800, 0, 3000},
        {12801, 0, 3000},
        {102444, 0, 40000},
        {104857600, 0, 1000000},
        {3000000000, 16776000, 16777300},
    };
    for (const auto& c : cases) {
        // Stride 1 visits each position in the range, 3 skips some, and 1000 jumps over whole
        // percent steps where the member is short.
        for (const std::uint64_t stride : {1, 3, 1000}) {
            // A new object for each stride, because it carries state from one position to the next
            // and the positions start again from the lowest.
            FileBarValues values(c.length);
            int mismatches = 0;
            // Stops after three mismatches, since one wrong step could otherwise report up to a
            // million positions.
            for (std::uint64_t position = c.from; position <= c.to && mismatches < 3; position += stride) {
                // Errors have to agree as well as values, so both calls go through ValueOrError.
                const int cached = ValueOrError([&] { return values.at(position); });
                const int direct = ValueOrError([&] { return FileBarValue(position, c.length); });
                if (cached == direct) continue;
                ++mismatches;
                ADD_FAILURE() << "length " << c.length << ", stride " << stride << ", position " << position << ": "
                              << cached << " instead of " << direct;
            }
        }
    }
}

TEST(ConvertFile, RewritesTheCodePartOnly) {
    // The marker is matched in its exact letter case at the start of a line, and a longer word
    // such as VB_NameX still counts. Old names are matched in any letter case and also as the
    // start of a longer word: tulvex.popupmenu becomes Tulvex2.PopUpmenu.
    const struct {
        const char* what;
        std::string member;
        // Once a name is replaced, the whole member is written with CR LF after each line, the
        // last one included. Without a replacement the odd line ends stay, so expected then equals
        // member.
        std::string expected;
        ConvertResult result;
    } cases[] = {
        {"designer part kept, code part rewritten",
         kDesigner + "Attribute VB_Name = \"Form1\"\r\nDim m As tulvex.popup\r\n",
         kDesigner + "Attribute VB_Name = \"Form1\"\r\nDim m As Tulvex2.PopUp\r\n", MemberChanged},
        {"the marker line itself is matched", "Attribute VB_Name = \"tulvex.init\"\r\n",
         "Attribute VB_Name = \"Tulvex2.Init\"\r\n", MemberChanged},
        {"no code part", kDesigner + "Dim m As tulvex.popup\r\n", kDesigner + "Dim m As tulvex.popup\r\n",
         MemberUnchanged},
        {"indented marker", " Attribute VB_Name = \"M\"\r\nx = tulvex.init\r\n",
         " Attribute VB_Name = \"M\"\r\nx = tulvex.init\r\n", MemberUnchanged},
        {"marker in lower case", "attribute vb_name = \"M\"\r\nx = tulvex.init\r\n",
         "attribute vb_name = \"M\"\r\nx = tulvex.init\r\n", MemberUnchanged},
        {"marker in capitals", "ATTRIBUTE VB_NAME = \"M\"\r\nx = tulvex.init\r\n",
         "ATTRIBUTE VB_NAME = \"M\"\r\nx = tulvex.init\r\n", MemberUnchanged},
        {"marker cut short", "Attribute VB_Nam\r\nx = tulvex.init\r\n", "Attribute VB_Nam\r\nx = tulvex.init\r\n",
         MemberUnchanged},
        {"marker at the start of a longer word", "Attribute VB_NameX\r\nx = tulvex.init\r\n",
         "Attribute VB_NameX\r\nx = Tulvex2.Init\r\n", MemberChanged},
        {"code part runs to the end",
         "Attribute VB_Name = \"M\"\r\nAttribute VB_Exposed = False\r\nEnd Sub\r\nx = TULVEX.VERSION\r\n",
         "Attribute VB_Name = \"M\"\r\nAttribute VB_Exposed = False\r\nEnd Sub\r\nx = Tulvex2.Version\r\n",
         MemberChanged},
        {"several names, case, comments, strings, longer identifiers",
         "Attribute VB_Name = \"M\"\r\n"
         "' uses TULVEX.POPUP and tulvex.Version\r\n"
         "MsgBox \"Tulvex.Init\": Set p = tulvex.popupmenu\r\n"
         "m.Style = TuLvEx.TuLvExMeNuStYlE\r\n",
         "Attribute VB_Name = \"M\"\r\n"
         "' uses Tulvex2.PopUp and Tulvex2.Version\r\n"
         "MsgBox \"Tulvex2.Init\": Set p = Tulvex2.PopUpmenu\r\n"
         "m.Style = Tulvex2.TulvexMenuStyle\r\n",
         MemberChanged},
        {"last line without a line end", "Attribute VB_Name = \"M\"\r\nx = tulvex.version",
         "Attribute VB_Name = \"M\"\r\nx = Tulvex2.Version\r\n", MemberChanged},
        {"empty lines kept", "Attribute VB_Name = \"M\"\r\n\r\n\r\nx = tulvex.init\r\n\r\n",
         "Attribute VB_Name = \"M\"\r\n\r\n\r\nx = Tulvex2.Init\r\n\r\n", MemberChanged},
        {"LF line ends become CR LF", "Attribute VB_Name = \"M\"\nx = 1\n\ny = TULVEX.INIT\n",
         "Attribute VB_Name = \"M\"\r\nx = 1\r\n\r\ny = Tulvex2.Init\r\n", MemberChanged},
        {"CR line ends become CR LF", "Attribute VB_Name = \"M\"\rx = 1\ry = TULVEX.INIT",
         "Attribute VB_Name = \"M\"\r\nx = 1\r\ny = Tulvex2.Init\r\n", MemberChanged},
        {"unchanged member keeps odd line ends", "Attribute VB_Name = \"M\"\nx = 1\r\r\ny = 2",
         "Attribute VB_Name = \"M\"\nx = 1\r\r\ny = 2", MemberUnchanged},
        {"new names are left alone", "Attribute VB_Name = \"M\"\r\nSet p = New Tulvex2.PopUp\r\n",
         "Attribute VB_Name = \"M\"\r\nSet p = New Tulvex2.PopUp\r\n", MemberUnchanged},
        {"bytes of the code page survive", "Attribute VB_Name = \"M\"\r\n' \xC4nderung f\xFCr Tulvex.Init \x80\r\n",
         "Attribute VB_Name = \"M\"\r\n' \xC4nderung f\xFCr Tulvex2.Init \x80\r\n", MemberChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Form1.frm", c.member);
        FakeWindows windows;
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "Form1.frm"), c.result);
        EXPECT_EQ(dir.read("Form1.frm"), c.expected);
        // The member alone is left, whether the temporary file was renamed over it or removed.
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << "temporary file left behind";
        // The caption is set for unchanged members too.
        EXPECT_EQ(windows.fileCaption(), "Form1.frm");
    }
}

// Three lines of 100 bytes each, the second with an old name.
std::string ThreeLines() {
    // Pads with spaces to 98 characters, and CR LF makes it 100. A text longer than 98 would be
    // cut, so the lines given here must stay shorter.
    auto line = [](std::string text) {
        text.resize(98, ' ');
        return text + "\r\n";
    };
    // The total of 300 bytes is what makes the bar values 43, 85 and 128 in the tests below.
    return line("Attribute VB_Name = \"M\"") + line("x = tulvex.init") + line("' end");
}

TEST(ConvertFile, DrawsTheFileBarAndPumpsAfterEveryLine) {
    TempFolder dir;
    dir.write("M.bas", ThreeLines());
    FakeWindows windows;
    ASSERT_EQ(ConvertFile(windows, dir.internal(), "M.bas"), MemberChanged);
    // After each line the read position, in whole blocks of 128 bytes, as a
    // share of the 300 bytes: 128, 256, 384 (clamped to the maximum 100).
    EXPECT_EQ(windows.calls(), (std::vector<std::string>{
                                   "setFileCaption:M.bas", "fileBar.autoRedraw:1", "fileBar.clear", "pump:Other",
                                   "fileBar.clear", "fileBar.fill:43", "fileBar.print:43 %", "pump:AfterLine",
                                   "fileBar.clear", "fileBar.fill:85", "fileBar.print:85 %", "pump:AfterLine",
                                   "fileBar.clear", "fileBar.fill:100", "fileBar.print:100 %", "pump:AfterLine",
                                   "pump:Other",  // after the member was replaced
                               }));
}

TEST(ConvertFile, TakesTheBarsMaximumFromTheTagForEveryDrawing) {
    const struct {
        // The number at the start of the tag is the maximum, and text after it is ignored. With
        // 200, the values 43, 85 and 128 become 21.5, 42.5 and 64 percent, shown as 22, 43 and 64.
        const char* tag;
        // Pump 2 comes after the first line was drawn, so 43 % still uses 100. The later values 85
        // and 128 both pass the new maximum of 50 and show 100 %. A null pointer leaves the tag
        // alone.
        const char* tagFromPump2;  // set by a handler during the second pump
        // One text for each drawing, the first for the empty bar before any line is read.
        std::vector<std::string> texts;
    } cases[] = {
        {"100", nullptr, {"", "43 %", "85 %", "100 %"}},
        {"200 Einheiten", nullptr, {"", "22 %", "43 %", "64 %"}},
        {"", nullptr, {"", "", "", ""}},  // maximum 0: nothing is drawn
        {"abc", nullptr, {"", "", "", ""}},
        {"100", "50", {"", "43 %", "100 %", "100 %"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " / " + (c.tagFromPump2 ? c.tagFromPump2 : "-"));
        TempFolder dir;
        dir.write("M.bas", ThreeLines());
        FakeWindows windows;
        windows.setProgressTag(c.tag);
        if (c.tagFromPump2)
            windows.setPumpHandler([&](int number, PumpPoint) {
                if (number == 2) windows.setProgressTag(c.tagFromPump2);
            });
        // The member is converted whatever the maximum is; the tag affects just the drawing.
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "M.bas"), MemberChanged);
        std::vector<std::string> texts;
        for (const auto& drawing : windows.fileBarBox().drawings()) texts.push_back(drawing.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(ConvertFile, AMaximumBeyond32BitsIsReportedAsOverflow) {
    TempFolder dir;
    dir.write("M.bas", ThreeLines());
    FakeWindows windows;
    // More than 2147483647, the largest signed 32-bit number.
    windows.setProgressTag("99999999999");
    // The literal is split after \x9C because a hexadecimal escape takes in all hex digits that
    // follow, and the b and e of the next word are such digits.
    const std::string message =
        "Fehler: 6\r\n\xC3\x9C"
        "berlauf\r\n\r\nDatei: M.bas";
    windows.expectMessage(message, MsgAnswer::Ok);
    EXPECT_EQ(ConvertFile(windows, dir.internal(), "M.bas"), ConversionStopped);
    // Failed while drawing before the first pump: nothing pumped, nothing opened.
    EXPECT_EQ(windows.calls(), (std::vector<std::string>{"setFileCaption:M.bas", "messageBox:" + message}));
    EXPECT_EQ(dir.read("M.bas"), ThreeLines());
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ConvertFile, AbortStopsAtThePumpWhereItCame) {
    const std::string member =
        "Attribute VB_Name = \"M\"\r\na = tulvex.popup\r\nb = tulvex.init\r\nc = tulvex.version\r\nd = 4\r\n";
    const std::string rewritten =
        "Attribute VB_Name = \"M\"\r\na = Tulvex2.PopUp\r\nb = Tulvex2.Init\r\nc = Tulvex2.Version\r\nd = 4\r\n";
    // Pump 1 comes before the first line, pumps 2 to 6 after lines 1 to 5,
    // pump 7 after the member was replaced.
    const struct {
        // An abort at pump 1 takes effect only after the first line was read and pumped, so the
        // run then has two pumps. From pump 2 on, the pump with the abort is the last one.
        int abortAt;
        // At pump 7 the member is already replaced: the result is still ConversionStopped, but the
        // new text stays.
        bool rewrittenAfter;
    } cases[] = {{1, false}, {2, false}, {4, false}, {6, false}, {7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.abortAt);
        TempFolder dir;
        dir.write("M.bas", member);
        FakeWindows windows;
        windows.abortAtPump(c.abortAt);
        test::RecordingFileSystem files;
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "M.bas"), ConversionStopped);
        EXPECT_EQ(dir.read("M.bas"), c.rewrittenAfter ? rewritten : member);
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << "temporary file left behind";
        // The line read before the abort's pump is the last: nothing is drawn
        // or pumped after it.
        EXPECT_EQ(windows.pumpCount(), std::max(c.abortAt, 2));
        // The last call is a pump, so an abort brings up no message box.
        EXPECT_EQ(windows.calls().back().rfind("pump:", 0), 0u);
        // Aborting at pump 6, after the last line, must still prevent the rename, although the
        // whole new text has been read by then.
        EXPECT_EQ(files.saw("replaceFile:" + OwnTemporary(dir, "M.bas") + " -> " + dir.internal("M.bas")),
                  c.rewrittenAfter);
    }
}

TEST(ConvertFile, EmptyMemberReadsNoLine) {
    // Without lines there is no later pump, so the abort at pump 1 has to be noticed after the
    // loop as well.
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort);
        TempFolder dir;
        dir.write("Empty.bas", "");
        FakeWindows windows;
        if (abort) windows.abortAtPump(1);
        test::RecordingFileSystem files;
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "Empty.bas"), abort ? ConversionStopped : MemberUnchanged);
        EXPECT_EQ(dir.read("Empty.bas"), "");
        // The pump before the first line is the one that remains.
        EXPECT_EQ(windows.pumpCount(), 1);
        // The temporary file is created before it is known whether there is anything to rewrite,
        // so even an empty member makes one, and it has to be removed again.
        EXPECT_TRUE(files.saw("createNew:" + OwnTemporary(dir, "Empty.bas")));
        EXPECT_TRUE(files.saw("removeFile:" + OwnTemporary(dir, "Empty.bas")));
        EXPECT_EQ(EntriesIn(dir.path()), 1u);
    }
}

// The temporary file is made new under a name of this run; a file that
// already has a name the rewriter might use is neither opened, deleted nor
// renamed, and no other run's file can become the member.
TEST(ConvertFile, NeverTouchesAFileItDidNotCreate) {
    const struct {
        const char* what;
        // The second name is the rewriter's own first choice, so creating it fails and another
        // name has to be found. The third has the same prefix but a different token.
        std::string name;  // of the file that is there before
    } cases[] = {
        {"a user's file named like the old temporary file", "~form.tmp"},
        {"a file under this run's own temporary name", std::string(kTemporaryPrefix) + RunToken() + "-M.bas"},
        {"another run's temporary file", std::string(kTemporaryPrefix) + std::string(32, 'a') + "-M.bas"},
    };
    const std::string converted = "Attribute VB_Name = \"M\"\r\nx = Tulvex2.Init\r\n";
    for (const auto& c : cases) {
        // One member that changes and one that does not, because the temporary file ends by a
        // rename in the first case and by a removal in the second.
        for (const std::string& member : {std::string("Attribute VB_Name = \"M\"\r\nx = tulvex.init\r\n"),
                                          std::string("Attribute VB_Name = \"M\"\r\nx = 1\r\n")}) {
            SCOPED_TRACE(std::string(c.what) + " / " + member);
            TempFolder dir;
            dir.write("M.bas", member);
            dir.write(c.name, "Attribute VB_Name = \"Other\"\r\n");
            FakeWindows windows;
            test::RecordingFileSystem files;
            const bool changes = member.find("tulvex.init") != std::string::npos;
            EXPECT_EQ(ConvertFile(windows, dir.internal(), "M.bas"), changes ? MemberChanged : MemberUnchanged);
            EXPECT_EQ(dir.read("M.bas"), changes ? converted : member);
            EXPECT_EQ(dir.read(c.name), "Attribute VB_Name = \"Other\"\r\n");
            // The member and the file that was there before.
            EXPECT_EQ(EntriesIn(dir.path()), 2u);
            // Only an attempt to make it new, which fails, may name it.
            for (const auto& operation : files.operations()) {
                if (operation.starts_with("createNew:")) continue;
                // The path is searched for anywhere in the operation, so both sides of a
                // replaceFile entry are covered.
                EXPECT_EQ(operation.find(dir.internal(c.name)), std::string::npos) << operation;
            }
        }
    }
}

TEST(ConvertFile, ReplacesTheMemberByOneRenameKeepingItsPermissions) {
    TempFolder dir;
    // The path is used only in the blocks left out on Windows, hence maybe_unused.
    [[maybe_unused]] const auto file = dir.write("Form1.frm", "Attribute VB_Name = \"Form1\"\r\nx = tulvex.init\r\n");
#ifndef _WIN32
    // A mode that differs from the common defaults 0644 and 0600, so that a new file with default
    // permissions would be noticed.
    fs::permissions(file, fs::perms(0640));
#endif
    FakeWindows windows;
    test::RecordingFileSystem files;
    EXPECT_EQ(ConvertFile(windows, dir.internal(), "Form1.frm"), MemberChanged);
    EXPECT_EQ(dir.read("Form1.frm"), "Attribute VB_Name = \"Form1\"\r\nx = Tulvex2.Init\r\n");
#ifndef _WIN32
    // The mask keeps the permission bits together with the set-id and sticky bits, so an extra one
    // would fail the test too.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
#endif
    // Never deleted, never written into: at every moment the member is whole.
    EXPECT_FALSE(files.saw("removeFile:" + dir.internal("Form1.frm")));
    EXPECT_FALSE(files.saw("openWrite:" + dir.internal("Form1.frm")));
    EXPECT_TRUE(files.saw("replaceFile:" + OwnTemporary(dir, "Form1.frm") + " -> " + dir.internal("Form1.frm")));
}

#ifndef _WIN32
// A module shared between projects through a link: the link stays a link and
// the shared file is rewritten in its own folder, so every project sees it.
TEST(ConvertFile, AMemberThatIsALinkStaysALink) {
    const struct {
        const char* what;
        std::string linkText;  // as the link holds it; empty: the absolute path
    } cases[] = {
        {"relative link", "../Shared/M.bas"},
        {"absolute link", ""},
        {"link to a link", "../Shared/Chain.bas"},
    };
    const std::string member = "Attribute VB_Name = \"M\"\r\nx = tulvex.init\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Shared/M.bas", member);
        fs::create_directories(dir.path() / "P");
        // Made in every case, also where the member does not lead through it, so that the count of
        // two entries in Shared holds for all.
        fs::create_symlink("M.bas", dir.path() / "Shared" / "Chain.bas");
        const fs::path link = dir.path() / "P" / "M.bas";
        // A relative link is resolved from the folder that holds it, here P, and not from the
        // current folder.
        fs::create_symlink(c.linkText.empty() ? fs::path(dir.path() / "Shared" / "M.bas") : fs::path(c.linkText), link);
        FakeWindows windows;
        EXPECT_EQ(ConvertFile(windows, dir.internal("P/"), "M.bas"), MemberChanged);
        EXPECT_TRUE(fs::is_symlink(link));
        // Compares the text of the link: a relative link must not come back as an absolute one.
        EXPECT_EQ(fs::read_symlink(link), c.linkText.empty() ? dir.path() / "Shared" / "M.bas" : fs::path(c.linkText));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "Shared" / "Chain.bas"));
        // Looks at the name without following it, so the shared file itself must still be a
        // regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "Shared" / "M.bas")));
        EXPECT_EQ(dir.read("Shared/M.bas"), "Attribute VB_Name = \"M\"\r\nx = Tulvex2.Init\r\n");
        // One entry in P is the link, and two in Shared are the module and the chain link; a
        // temporary file left in either folder would raise the count.
        EXPECT_EQ(EntriesIn(dir.path() / "P"), 1u);
        EXPECT_EQ(EntriesIn(dir.path() / "Shared"), 2u);
    }
}
#endif

TEST(ConvertFile, UnchangedMemberIsNotTouched) {
    TempFolder dir;
    // The LF and the missing last line end would both change if the member were written again, so
    // equal bytes show that it was not.
    const std::string member = kDesigner + "Attribute VB_Name = \"Form1\"\nx = 1";
    dir.write("Form1.frm", member);
    FakeWindows windows;
    test::RecordingFileSystem files;
    EXPECT_EQ(ConvertFile(windows, dir.internal(), "Form1.frm"), MemberUnchanged);
    EXPECT_EQ(dir.read("Form1.frm"), member);
    for (const auto& operation : files.operations()) {
        EXPECT_EQ(operation.find("replaceFile:"), std::string::npos) << operation;
        // The temporary file may be opened for writing; the member may not.
        EXPECT_NE(operation, "openWrite:" + dir.internal("Form1.frm"));
    }
    // The one counted here comes before the first line.
    EXPECT_EQ(windows.countCalls("pump:Other"), 1u);  // no pump for a replacement
}

TEST(ConvertFile, FindsTheMemberInAnyLetterCase) {
    TempFolder dir;
    dir.write("Forms/Form1.frm", "Attribute VB_Name = \"Form1\"\r\nx = tulvex.init\r\n");
    FakeWindows windows;
    // Folder and name both differ from the disk in letter case, so each part of the path has to be
    // looked up.
    EXPECT_EQ(ConvertFile(windows, dir.internal("FORMS\\"), "FORM1.FRM"), MemberChanged);
    EXPECT_EQ(dir.read("Forms/Form1.frm"), "Attribute VB_Name = \"Form1\"\r\nx = Tulvex2.Init\r\n");
    // A second file named FORM1.FRM beside the old one would make two.
    EXPECT_EQ(EntriesIn(dir.path() / "Forms"), 1u);
    // The caption shows the name as it was passed, not as the disk spells it.
    EXPECT_EQ(windows.fileCaption(), "FORM1.FRM");
}

TEST(ConvertFile, AnEmptyFolderMeansTheCurrentFolder) {
    TempFolder dir;
    dir.write("M.bas", "Attribute VB_Name = \"M\"\r\nx = tulvex.version\r\n");
    // The current folder belongs to the whole process, so it is saved here and restored for the
    // tests that follow.
    const auto previous = fs::current_path();
    fs::current_path(dir.path());
    FakeWindows windows;
    // The result is kept and checked later, so that nothing stands between the call and the
    // restoring of the folder.
    const ConvertResult result = ConvertFile(windows, "", "M.bas");
    // Has to come before the temporary folder is removed, as Windows does not delete a folder that
    // is the current one.
    fs::current_path(previous);
    EXPECT_EQ(result, MemberChanged);
    EXPECT_EQ(dir.read("M.bas"), "Attribute VB_Name = \"M\"\r\nx = Tulvex2.Version\r\n");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace tulvex
