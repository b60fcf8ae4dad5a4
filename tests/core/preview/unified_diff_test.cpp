/*
 * Checks the text that UnifiedDiff prints in two ways. Small edits are compared with the exact
 * expected output, down to hunk headers and the marker for a missing last line end. Larger and
 * random edits make a round trip instead: the diff is parsed by ParsePatches, applied to the old
 * lines by ApplyPatch, and the result must equal the lines of the new text, so those tests do not
 * depend on which of several valid diffs is chosen. LineEndStyle, which names the kind of line end
 * a text uses, is checked on its own.
 */
#include "preview/unified_diff.h"

#include <gtest/gtest.h>

#include <random>

#include "support/diff_applier.h"
#include "platform/codepage.h"

namespace tulvex {
namespace {

using test::ApplyPatch;
using test::LinesOf;
using test::ParsePatches;

// Both bounds are included, so Numbered(6, 10) gives five lines; a start above the end gives an
// empty text.
std::string Numbered(int from, int to, const std::string& end = "\r\n") {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + end;
    return text;
}

// Without a change not even the two file header lines appear; the random test relies on this when
// an edit cancels itself out.
TEST(UnifiedDiff, EqualTextsGiveNothing) {
    EXPECT_EQ(UnifiedDiff("", "", "a/x", "b/x"), "");
    EXPECT_EQ(UnifiedDiff("a\r\nb\r\n", "a\r\nb\r\n", "a/x", "b/x"), "");
    // Only the kind of line end differs: lines compare equal.
    EXPECT_EQ(UnifiedDiff("a\nb\n", "a\r\nb\r\n", "a/x", "b/x"), "");
}

TEST(UnifiedDiff, ChangesCloseTogetherShareAHunkAndFarOnesDoNot) {
    // Lines 5 and 11 are 5 apart (within 2 x 3 context lines): one hunk;
    // line 30 gets its own.
    std::string after = Numbered(1, 4) + "LINE 5\r\n" + Numbered(6, 10) + "LINE 11\r\n" + Numbered(12, 29) +
                        "LINE 30\r\n" + Numbered(31, 40);
    // The first hunk runs from 5 - 3 = 2 to 11 + 3 = 14, which makes 13 lines. The second starts
    // at 30 - 3 = 27, since the 18 unchanged lines between 11 and 30 are more than two contexts of
    // 3 can cover. Printed lines end in LF although the texts use CR LF.
    const std::string expected =
        "--- a/Main.frm\n"
        "+++ b/Main.frm\n"
        "@@ -2,13 +2,13 @@\n"
        " line 2\n line 3\n line 4\n-line 5\n+LINE 5\n line 6\n line 7\n line 8\n line 9\n line 10\n"
        "-line 11\n+LINE 11\n line 12\n line 13\n line 14\n"
        "@@ -27,7 +27,7 @@\n"
        " line 27\n line 28\n line 29\n-line 30\n+LINE 30\n line 31\n line 32\n line 33\n";
    EXPECT_EQ(UnifiedDiff(Numbered(1, 40), after, "a/Main.frm", "b/Main.frm"), expected);
}

TEST(UnifiedDiff, InsertionsDeletionsAndMissingLineEnds) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::string expected;
    };
    // A side with no lines is written 0,0, and a count of 1 is left out, as in "-1 +1,2". CR LF
    // against LF is no change, but a last line with an end against one without is: it is removed
    // and added again, with the marker right after the side that lacks the end.
    const Case cases[] = {
        {"new file", "", "a\r\nb\r\n", "--- a/f\n+++ b/f\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
        {"emptied file", "a\r\n", "", "--- a/f\n+++ b/f\n@@ -1 +0,0 @@\n-a\n"},
        {"line inserted at the top", "b\r\n", "a\r\nb\r\n", "--- a/f\n+++ b/f\n@@ -1 +1,2 @@\n+a\n b\n"},
        {"empty line added at the end", "a\r\nb\r\n", "a\r\nb\r\n\r\n",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,3 @@\n a\n b\n+\n"},
        {"last line gets its end", "a\r\nb", "a\r\nb\r\n",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        {"last line loses its end", "a\r\n", "a",
         "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnifiedDiff(c.before, c.after, "a/f", "b/f"), c.expected);
    }
}

TEST(UnifiedDiff, ShownLinesPassThroughTheDecoder) {
    // The literals are split before the "e" because it is a hex digit and would otherwise be read
    // as part of the \xDF escape.
    const std::string diff = UnifiedDiff(
        "' Gr\xFC\xDF"
        "e\r\n",
        "' Gr\xFC\xDF"
        "e Tulvex2.Init\r\n",
        "a/f", "b/f", [](std::string_view line) { return Cp1252ToUtf8(line); });
    EXPECT_EQ(diff, "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-' Grüße\n+' Grüße Tulvex2.Init\n");
}

// A last line without an end does not count, so "a\nb" is still LF; two different kinds in one
// text give the word for mixed.
TEST(UnifiedDiff, LineEndStyles) {
    EXPECT_EQ(LineEndStyle(""), "");
    EXPECT_EQ(LineEndStyle("no end"), "");
    EXPECT_EQ(LineEndStyle("a\r\nb\r\n"), "CR LF");
    EXPECT_EQ(LineEndStyle("a\nb"), "LF");
    EXPECT_EQ(LineEndStyle("a\rb\r"), "CR");
    EXPECT_EQ(LineEndStyle("a\r\nb\n"), "gemischt");
}

// Whatever the edit, the printed diff applied to the old lines gives the new
// ones: random edits on texts with many repeated lines (which leave few
// unique anchors), with and without a last line end, small and large.
TEST(UnifiedDiff, AppliedDiffAlwaysGivesTheNewText) {
    // The fixed seed gives the same sequence on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(20240613);
    const char* words[] = {"End Sub", "", "x = 1", "Tulvex.PopUp", "Tulvex2.PopUp", "' comment", "Dim a", "Next"};
    auto randomText = [&](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += std::string(words[random() % 8]) + "\r\n";
        // Cuts the last CR LF in about one text of four. If the last line is empty, this removes
        // that line and the text still ends in a line end.
        if (random() % 4 == 0 && !text.empty()) text.resize(text.size() - 2);
        return text;
    };
    auto edit = [&](const std::string& text) {
        auto lines = LinesOf(text);
        const int edits = 1 + static_cast<int>(random() % 12);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the last line, which lets an insertion append; the
            // other two edits must skip that value.
            const std::size_t at = lines.empty() ? 0 : random() % (lines.size() + 1);
            switch (random() % 3) {
            case 0:
                lines.insert(lines.begin() + static_cast<long>(at), test::PatchLine{words[random() % 8], true});
                break;
            case 1:
                if (at < lines.size()) lines.erase(lines.begin() + static_cast<long>(at));
                break;
            default:
                if (at < lines.size()) lines[at].text = words[random() % 8];
            }
        }
        std::string out;
        // Each line gets an end here, even a last one that had none, so an edit may also add the
        // missing end.
        for (const auto& l : lines) out += l.text + "\r\n";
        if (random() % 4 == 0 && !out.empty()) out.resize(out.size() - 2);
        return out;
    };
    for (int round = 0; round < 600; ++round) {
        // The first 580 rounds use 0 to 39 lines, the last 20 use 2000 to 4999. Every seventh
        // round compares two independent texts instead of an edited one.
        const int size = round < 580 ? static_cast<int>(random() % 40) : 2000 + static_cast<int>(random() % 3000);
        const std::string before = randomText(size);
        const std::string after = round % 7 == 0 ? randomText(size) : edit(before);
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string diff = UnifiedDiff(before, after, "a/f", "b/f");
        // Edits can undo each other or put the same words back, so equality is judged on the lines
        // and not on the number of edits.
        if (LinesOf(before) == LinesOf(after)) {
            EXPECT_EQ(diff, "");
            continue;
        }
        std::vector<std::string> other;
        const auto patches = ParsePatches(diff, &other);
        // This has to stop the test, because patches[0] is read below.
        ASSERT_EQ(patches.size(), 1u) << diff;
        EXPECT_TRUE(other.empty());
        try {
            EXPECT_EQ(ApplyPatch(patches[0], LinesOf(before)), LinesOf(after)) << diff;
        } catch (const std::exception& e) {
            // Catching the exception keeps the remaining rounds running and shows the diff that
            // could not be applied.
            ADD_FAILURE() << e.what() << "\n" << diff;
        }
    }
}

// A member with 1 changed line in 20 over 60,000 lines: the diff holds just
// those lines with their context, and comes quickly.
TEST(UnifiedDiff, LargeMemberWithScatteredChanges) {
    std::string before;
    std::string after;
    for (int i = 0; i < 60000; ++i) {
        const std::string line = "    x" + std::to_string(i) + " = " + std::to_string(i % 97);
        before += line + (i % 20 == 0 ? " ' TULVEX.init" : "") + "\r\n";
        after += line + (i % 20 == 0 ? " ' Tulvex2.Init" : "") + "\r\n";
    }
    const std::string diff = UnifiedDiff(before, after, "a/f", "b/f");
    const auto patches = ParsePatches(diff);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(ApplyPatch(patches[0], LinesOf(before)), LinesOf(after));
    std::size_t removed = 0;
    // The body starts at the first hunk header, so the "---" file line is not counted. One line in
    // 20 of 60,000 gives the 3000 expected.
    for (const auto& line : patches[0].body) removed += line.starts_with("-");
    EXPECT_EQ(removed, 3000u);
}

// Texts with nothing in common beyond their first line: no point to get in
// step again, no unique line in common; the rest is shown replaced whole.
TEST(UnifiedDiff, UnrelatedTextsAreReplacedWhole) {
    std::string before = "same\r\n";
    std::string after = "same\r\n";
    for (int i = 0; i < 3000; ++i) {
        before += "old " + std::to_string(i) + "\r\n";
        after += "new " + std::to_string(i) + "\r\n";
    }
    const auto patches = ParsePatches(UnifiedDiff(before, after, "a/f", "b/f"));
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(ApplyPatch(patches[0], LinesOf(before)), LinesOf(after));
    // One shared line plus 3000 replaced ones makes 3001 on each side, all in a single hunk.
    EXPECT_EQ(patches[0].body.front(), "@@ -1,3001 +1,3001 @@");
}

}  // namespace
}  // namespace tulvex
