/*
 * Runs ConvertFile on members that are missing, read-only, binary or very large, and in folders
 * where a temporary name is already taken. A test builds its files in a TempFolder, lets a
 * FakeWindows record the calls and answer the error box, then checks the result, the member's
 * bytes and what is left in the folder. Expected bytes are written out by hand or computed by
 * test::RewrittenMember. The last test makes one file operation after another fail; its fault is
 * armed after the setup and disarmed before the checks, so that it meets ConvertFile alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "conversion/convert_file.h"
#include "member_text.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "support/recording_file_system.h"
#include "support/fake_windows.h"
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;
using enum ConvertResult;

// Counts the direct entries of any type, links and folders included, without going into
// subfolders.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The temporary files of this run in the folder.
std::vector<fs::path> TemporariesIn(const fs::path& folder) {
    // The paths are collected before they are returned, so a caller can delete the files while it
    // goes through the list. The prefix alone decides, so a second-choice name that bears it is
    // found too.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(kTemporaryPrefix)) found.push_back(entry.path());
    return found;
}

// The name of this run's first choice of temporary file for `name`.
std::string OwnTemporaryName(const std::string& name) {
    return std::string(kTemporaryPrefix) + RunToken() + "-" + name;
}

// The old name stands after the marker line, in the code part, so this member has to be rewritten.
const std::string kMember = "Attribute VB_Name = \"Form1\"\r\nSet m = New tulvex.popup\r\n";
const std::string kRewritten = "Attribute VB_Name = \"Form1\"\r\nSet m = New Tulvex2.PopUp\r\n";

// The error report is the only box; it bears the application's title.
void ExpectErrorBox(const FakeWindows& windows, const std::string& text) {
    // front() below needs at least one box. A failed ASSERT leaves this helper, not the test that
    // called it.
    ASSERT_EQ(windows.messages().size(), 1u);
    const MessageBoxRequest& box = windows.messages().front();
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(box.icon, MsgIcon::None);
    EXPECT_FALSE(box.title.has_value());
}

TEST(ConvertFileBadInput, AMemberThatCannotBeOpenedIsReported) {
    const struct {
        const char* what;
        std::function<void(const TempFolder&)> setUp;
        std::string folder;  // below the temporary folder
        std::string message;
    } cases[] = {
        {"missing member", [](const TempFolder&) {}, "", "Fehler: 53\r\nDatei nicht gefunden\r\n\r\nDatei: Form1.frm"},
        {"missing folder", [](const TempFolder&) {}, "Forms\\",
         "Fehler: 76\r\nPfad nicht gefunden\r\n\r\nDatei: Form1.frm"},
        {"a folder as member", [](const TempFolder& dir) { fs::create_directory(dir.path() / "Form1.frm"); }, "",
         "Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: Form1.frm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        c.setUp(dir);
        FakeWindows windows;
        // Registered before the run, because the box is raised and answered inside ConvertFile.
        windows.expectMessage(c.message, MsgAnswer::Ok);
        EXPECT_EQ(ConvertFile(windows, dir.internal(c.folder), "Form1.frm"), ConversionStopped);
        ExpectErrorBox(windows, c.message);
        EXPECT_TRUE(TemporariesIn(dir.path()).empty()) << "the member is opened before the temporary file";
        // rfind from position 0 can match at the start alone, so this is a prefix test on the last
        // recorded call.
        EXPECT_EQ(windows.calls().back().rfind("messageBox:", 0), 0u) << "no pump after the error";
    }
}

// Whatever holds a name the rewriter would choose for its temporary file (a
// folder, a link, a pipe) stays as it is: the temporary file is only ever
// made new, never opened over an existing name, so nothing is written through
// a link or into a pipe, and the rewriter takes another name.
TEST(ConvertFileBadInput, ANameThatIsTakenIsLeftAsItIs) {
    const std::string own = OwnTemporaryName("Form1.frm");
    const struct {
        const char* what;
        std::function<void(const TempFolder&, const fs::path&)> make;
        // The type of the name itself, so a link counts as a link whatever it points to.
        fs::file_type type;
    } cases[] = {
        {"a folder", [](const TempFolder&, const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory},
        {"a read-only file",
         [](const TempFolder& d, const fs::path& p) { test::MakeReadOnly(d.write(p.filename().string(), "earlier")); },
         fs::file_type::regular},
#ifndef _WIN32
        {"a link to a missing file",
         [](const TempFolder& d, const fs::path& p) { fs::create_symlink(d.path() / "elsewhere.txt", p); },
         fs::file_type::symlink},
        {"a pipe", [](const TempFolder&, const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         fs::file_type::fifo},
        {"a link to a pipe",
         [](const TempFolder& d, const fs::path& p) {
             // The target pipe is an entry of the folder too. It is made before the entries are
             // counted, so the count expects it.
             ASSERT_EQ(::mkfifo((d.path() / "pipe").c_str(), 0644), 0);
             fs::create_symlink(d.path() / "pipe", p);
         },
         fs::file_type::symlink},
#endif
    };
    for (const auto& c : cases) {
        for (const std::string& name : {std::string("~form.tmp"), own}) {
            SCOPED_TRACE(std::string(c.what) + " named " + name);
            TempFolder dir;
            dir.write("Form1.frm", kMember);
            const fs::path taken = dir.path() / name;
            c.make(dir, taken);
            // Counted after the name was taken: an equal count at the end means that no temporary
            // file was added and nothing was removed.
            const std::size_t entries = EntriesIn(dir.path());
            FakeWindows windows;
            EXPECT_EQ(ConvertFile(windows, dir.internal(), "Form1.frm"), MemberChanged);
            EXPECT_EQ(dir.read("Form1.frm"), kRewritten);
            EXPECT_FALSE(fs::is_symlink(dir.path() / "Form1.frm"));
            // status() would follow a link and report, for the link to a pipe, a pipe;
            // symlink_status() looks at the link.
            EXPECT_EQ(fs::symlink_status(taken).type(), c.type);
            // The other types have no bytes to compare, and opening a pipe that has no writer
            // would block.
            if (c.type == fs::file_type::regular) {
                EXPECT_EQ(dir.read(name), "earlier");
            }
            // Writing through the dangling link would have created its target.
            EXPECT_FALSE(dir.exists("elsewhere.txt"));
            EXPECT_EQ(EntriesIn(dir.path()), entries);
        }
    }
}

TEST(ConvertFileBadInput, BinaryDataPassesByteForByte) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string noise(200000, '\0');
    for (auto& byte : noise) byte = static_cast<char>(random() & 0xFF);
    // The first 256 bytes hold each byte value once, among them NUL, CR and LF, whatever the
    // generator gave.
    for (int value = 0; value < 256; ++value) noise[static_cast<std::size_t>(value)] = static_cast<char>(value);
    noise.insert(1000, "TULVEX.POPUP");
    // The length is given because the literal holds a NUL: 11 + 1 + 14 = 26 bytes. Without it the
    // string would end after the first name.
    noise.insert(90000, std::string("tulvex.init\0tulvex.version", 26));
    noise.insert(150000, "\r\nTulvex.TulvexMenuStyle\n");

    for (const bool codePart : {true, false}) {
        SCOPED_TRACE(codePart);
        const std::string member = (codePart ? "Attribute VB_Name = \"Bin\"\r\n" : "") + noise;
        TempFolder dir;
        dir.write("Bin.bas", member);
        FakeWindows windows;
        bool changed = false;
        const std::string expected = test::RewrittenMember(member, &changed);
        // Confirms the premise: the names in the noise count only when the marker line comes
        // before them.
        ASSERT_EQ(changed, codePart);
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "Bin.bas"), codePart ? MemberChanged : MemberUnchanged);
        // An unchanged member is compared with its own bytes, so the stray CR and LF in the noise
        // must survive.
        EXPECT_EQ(dir.read("Bin.bas"), codePart ? expected : member);
        EXPECT_EQ(EntriesIn(dir.path()), 1u);
    }
}

// Compares block by block, without a second copy of a large file in memory.
bool FileHolds(const fs::path& file, const std::string& expected) {
    // Binary mode, as text mode on Windows would turn CR LF into LF.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::size_t offset = 0;
    while (in) {
        // The last read comes up short and ends the loop, but gcount still tells how many bytes it
        // got, and they are compared first.
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        // The length is tested first, so that a file longer than the expected text fails here and
        // offset stays within it.
        if (offset + n > expected.size() || expected.compare(offset, n, block.data(), n) != 0) return false;
        offset += n;
    }
    // A file that ends early matches block by block, and only its length gives it away.
    return offset == expected.size();
}

TEST(ConvertFileBadInput, OneLineOf50MegabytesIsOneLine) {
    const std::string header = "Attribute VB_Name = \"Big\"\r\n";
    const std::size_t atStart = header.size();
    const std::size_t inMiddle = atStart + (25u << 20);
    std::string member = header + std::string(50u << 20, 'x');  // no line end at the end
    const std::size_t atEnd = member.size() - 11;
    // The old names replace as many characters as they have (12, 14 and 11), so the three offsets
    // stay valid.
    member.replace(atStart, 12, "TULVEX.POPUP");
    member.replace(inMiddle, 14, "tulvex.Version");
    member.replace(atEnd, 11, "Tulvex.Init");
    std::string expected = member;
    // Replaced from the end to the start: a new name is one character longer and would shift the
    // offsets behind it.
    expected.replace(atEnd, 11, "Tulvex2.Init");
    expected.replace(inMiddle, 14, "Tulvex2.Version");
    expected.replace(atStart, 12, "Tulvex2.PopUp");
    expected += "\r\n";

    TempFolder dir;
    dir.write("Big.bas", member);
    FakeWindows windows;
    EXPECT_EQ(ConvertFile(windows, dir.internal(), "Big.bas"), MemberChanged);
    EXPECT_TRUE(FileHolds(dir.path() / "Big.bas", expected)) << "the 50 MB line was rewritten wrongly";
    EXPECT_EQ(windows.fileBarBox().drawings().size(), 3u);  // before the loop and after both lines
    // One pump before the first line, one after each of the two lines and one after the
    // replacement.
    EXPECT_EQ(windows.pumpCount(), 4);
}

TEST(ConvertFileBadInput, AReadOnlyMemberKeepsItsBytes) {
    const std::string plain = "Attribute VB_Name = \"Form1\"\r\nx = 1\r\n";
    for (const std::string& member : {kMember, plain}) {
        // Only the member with an old name has to be replaced, so only that one meets the write
        // protection.
        const bool names = member == kMember;
        SCOPED_TRACE(names);
        TempFolder dir;
        test::MakeReadOnly(dir.write("Form1.frm", member));
        FakeWindows windows;
        const std::string message = "Fehler: 75\r\nFehler beim Zugriff auf Pfad/Datei\r\n\r\nDatei: Form1.frm";
        if (names) windows.expectMessage(message, MsgAnswer::Ok);
        EXPECT_EQ(ConvertFile(windows, dir.internal(), "Form1.frm"), names ? ConversionStopped : MemberUnchanged);
        EXPECT_EQ(dir.read("Form1.frm"), member);
        if (names) ExpectErrorBox(windows, message);
        // The member is as it was, so the run's temporary file goes with the error.
        EXPECT_TRUE(TemporariesIn(dir.path()).empty());
        EXPECT_EQ(EntriesIn(dir.path()), 1u);
    }
}

struct DisarmAfter {
    // Runs on an early return from a failed ASSERT too. The guard is declared after the folder and
    // so destroyed before it, which lets the folder be cleaned up without faults.
    ~DisarmAfter() { fault::Disarm(); }
};

TEST(ConvertFileBadInput, AFailureAtAnyFileOperationLeavesTheMemberWhole) {
    // Long enough for several blocks of reading and writing.
    std::string member = "VERSION 5.00\r\nAttribute VB_Name = \"Big\"\r\n";
    for (int i = 0; member.size() < 300000; ++i)
        member += "Call tulvex.popup(" + std::to_string(i) + ") ' padding padding padding\r\n";
    const std::string rewritten = test::RewrittenMember(member);
    const std::string message = "Fehler: 61\r\nDatentr\xC3\xA4ger voll\r\n\r\nDatei: Big.bas";

    TempFolder dir;
    DisarmAfter guard;
    std::uint64_t operations = 0;
    {
        dir.write("Big.bas", member);
        FakeWindows windows;
        // Reset after the member was written, so the count covers the operations of ConvertFile.
        fault::ResetCount();
        ASSERT_EQ(ConvertFile(windows, dir.internal(), "Big.bas"), MemberChanged);
        operations = fault::OperationCount();
    }
    ASSERT_GT(operations, 10u);

    for (const bool persistent : {false, true}) {
        int partialTemporary = 0;
        for (std::uint64_t n = 1; n <= operations; ++n) {
            SCOPED_TRACE(std::to_string(n) + (persistent ? " and on" : ""));
            // An earlier persistent failure may have left its temporary file, which would spoil
            // the checks of this round.
            for (const auto& left : TemporariesIn(dir.path())) fs::remove(left);
            dir.write("Big.bas", member);
            FakeWindows windows;
            windows.expectMessage(message, MsgAnswer::Ok);
            fault::Arm(n, err::DiskFull, persistent);
            const ConvertResult result = ConvertFile(windows, dir.internal(), "Big.bas");
            fault::Disarm();
            EXPECT_EQ(result, ConversionStopped);
            EXPECT_TRUE(dir.read("Big.bas") == member) << "the member changed after a failure";
            const auto temporaries = TemporariesIn(dir.path());
            // A single failure leaves the removal of the temporary file free to work.
            if (!persistent) {
                EXPECT_TRUE(temporaries.empty()) << "temporary file left behind";
            }
            for (const auto& file : temporaries) {
                const std::string left = test::ReadBytes(file);
                // Text longer than the rewritten member compares unequal as well, so this accepts
                // a prefix and nothing else.
                EXPECT_EQ(rewritten.compare(0, left.size(), left), 0)
                    << "the temporary file holds more than the new text";
                if (!left.empty() && left.size() < rewritten.size()) ++partialTemporary;
            }
        }
        if (persistent) {
            // Without a file cut off in the middle, the prefix check would have seen just empty or
            // complete ones.
            EXPECT_GT(partialTemporary, 0) << "no failure came while the temporary file was being written";
        }
    }
}

}  // namespace
}  // namespace tulvex
