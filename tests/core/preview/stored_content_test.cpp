#include "preview/stored_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/convert_file.h"
#include "conversion/quiet_windows.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "preview/overlay_file_system.h"
#include "preview/predicted_changes.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

// What the view holds for `written` when it is written, in blocks of
// `block` bytes, right after `base` was opened for reading below; with the
// bytes read back through the view.
struct Written {
    StoredContent::Kind kind = StoredContent::Kind::Bytes;
    std::string readBack;
    bool copyOfBase = false;
    bool differsFromBase = false;
};

Written WriteOver(TempFolder& dir, const std::string& base, const std::string& written, std::size_t block) {
    dir.write("Base.frm", base);
    OverlayFileSystem overlay(RealFiles(), 0);
    ScopedFileSystem scope(overlay);
    Files().openRead(dir.internal("Base.frm"));
    {
        auto file = Files().createNew(dir.internal(".~tvx-1-Base.frm"));
        for (std::size_t at = 0; at < written.size(); at += block)
            file->write(written.data() + at, std::min(block, written.size() - at));
        file->close();
    }
    Files().replaceFile(dir.internal(".~tvx-1-Base.frm"), dir.internal("Base.frm"));
    Written out;
    out.readBack = ReadWholeFile(dir.internal("Base.frm"));
    EXPECT_EQ(FileLength(dir.internal("Base.frm")), written.size());
    const auto changes = overlay.contentChanges();
    const auto change =
        std::find_if(changes.begin(), changes.end(), [](const auto& c) { return c.path.filename() == "Base.frm"; });
    if (change == changes.end()) {
        out.copyOfBase = true;  // no change: the view holds the very bytes below
        return out;
    }
    out.kind = change->after->kind();
    out.differsFromBase = true;
    return out;
}

// Every form of bytes reads back exactly as written, whatever the blocks
// it came in; a copy and a line rewrite are held as such, anything else as
// bytes; and a change is told from a copy.
TEST(StoredContentTest, ReadsBackExactlyWhatWasWritten) {
    using Kind = StoredContent::Kind;
    struct Case {
        const char* name;
        std::string base;
        std::string written;
        Kind kind;  // when it differs from the base
    };
    const std::string lines = "VERSION 5.00\r\nAttribute VB_Name = \"A\"\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n";
    const std::vector<Case> cases = {
        {"copy with CR LF", lines, lines, Kind::Rewrite},
        {"copy with LF, CR and no last end", "a\nb\rc\r\nd", "a\nb\rc\r\nd", Kind::Rewrite},
        {"a line rewritten", lines, "VERSION 5.00\r\nAttribute VB_Name = \"A\"\r\n    Tulvex2.PopUp Me\r\nEnd Sub\r\n",
         Kind::Rewrite},
        {"line ends made CR LF", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n", Kind::Rewrite},
        {"rewritten and made CR LF", "x\nTulvex.Init\n", "x\r\nTulvex2.Init\r\n", Kind::Rewrite},
        {"every line other", lines, "1\r\n2\r\n3\r\n4\r\n", Kind::Rewrite},
        {"a line more", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", Kind::Bytes},
        {"a line less", "a\r\nb\r\nc\r\n", "a\r\nb\r\n", Kind::Bytes},
        {"the last end dropped", "a\r\nb\r\n", "a\r\nb", Kind::Bytes},
        {"CR LF made LF", "a\r\nb\r\n", "a\nb\n", Kind::Bytes},
        {"mixed ends of its own", "a\r\nb\r\n", "a\r\nb\n", Kind::Bytes},
        {"empty over lines", "a\r\n", "", Kind::Bytes},
        {"lines over empty", "", "a\r\n", Kind::Bytes},
        {"a lone CR at the end", "a\r\nb\r\n", "a\r\nb\r", Kind::Bytes},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            const Written w = WriteOver(dir, c.base, c.written, block);
            EXPECT_EQ(w.readBack, c.written);
            EXPECT_EQ(w.differsFromBase, c.written != c.base);
            if (w.differsFromBase) {
                EXPECT_EQ(w.kind, c.kind);
            }
        }
    }
}

// The rewrite form reads the file below again: should that file change
// meanwhile, a read fails instead of making up other bytes.
TEST(StoredContentTest, AChangedBaseIsAnErrorNotOtherBytes) {
    TempFolder dir;
    dir.write("A.frm", "one\r\ntwo\r\n");
    OverlayFileSystem overlay(RealFiles(), 0);
    ScopedFileSystem scope(overlay);
    Files().openRead(dir.internal("A.frm"));
    {
        auto file = Files().createNew(dir.internal("B.frm"));
        file->write("one\r\nTWO\r\n", 10);
        file->close();
    }
    dir.write("A.frm", "three\r\n");
    try {
        ReadWholeFile(dir.internal("B.frm"));
        FAIL() << "read a rewrite of a changed file";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), err::PathFileAccess);
    }
}

// A dry run over a large member holds its converted form as the changed
// lines, yet what the view reads back, and the diff made from it, are the
// very bytes the real rewrite makes.
TEST(StoredContentTest, AConvertedMemberIsHeldAsItsChangedLines) {
    TempFolder dir;
    std::string member = "VERSION 5.00\nBegin VB.Form A\nEnd\nAttribute VB_Name = \"A\"\n";
    for (int i = 0; i < 2000; ++i)
        member +=
            i % 20 == 10 ? "    Tulvex.PopUp Me, " + std::to_string(i) + "\n" : "    x = " + std::to_string(i) + "\n";
    ASSERT_GT(member.size(), OverlayFileSystem::kRewriteFrom);
    dir.write("A.frm", member);
    dir.write("P.vbp", "Type=Exe\r\nForm=A.frm\r\n");
    const std::optional<std::string> converted = [&] { return ConvertedContent(dir.internal("A.frm")); }();
    ASSERT_TRUE(converted);

    OverlayFileSystem overlay(RealFiles());
    QuietWindows windows;
    windows.addEntry("A.frm", true);
    windows.setProject(dir.internal("P.vbp"), dir.internal());
    RunResult result;
    {
        ScopedFileSystem scope(overlay);
        result = RunConversion(windows);
        EXPECT_EQ(ReadWholeFile(dir.internal("A.frm")), *converted);
    }
    EXPECT_EQ(result.changedCount, 1);
    const auto changes = PredictedContentChanges(overlay, dir.path(), result.backupCopies);
    const auto change = std::find_if(changes.begin(), changes.end(), [](const auto& c) { return c.shown == "A.frm"; });
    ASSERT_NE(change, changes.end());
    EXPECT_EQ(change->after->kind(), StoredContent::Kind::Rewrite);
    const PredictedChange whole{change->path, change->shown, std::make_shared<std::string>(member),
                                std::make_shared<std::string>(*converted)};
    EXPECT_EQ(ChangeDiff(*change), ChangeDiff(whole));
    EXPECT_EQ(dir.read("A.frm"), member);
}

}  // namespace
}  // namespace tulvex
