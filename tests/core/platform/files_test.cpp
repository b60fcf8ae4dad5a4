/*
 * Checks the file layer on real files in a temporary folder: lines read and written, files told
 * apart, copied, replaced, compared and searched for, and the error numbers of failures. Each test
 * lays its files down, hands the layer their names in backslash form and judges the returned value
 * or what is then on disk. The reading tests send the same bytes through a copying helper and a
 * view-based one, which must agree on lines and positions.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_error.h"
#include "support/error_of.h"
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

using test::ErrorOf;

// The end is asked for before each read, so an empty file gives no lines at all and a closing line
// end adds no empty one: "a\r\n" gives just "a".
std::vector<std::string> ReadAllLines(const std::string& path) {
    LineReader reader(path);
    std::vector<std::string> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine());
    return lines;
}

// The same through the copy-free reading, checked to give the same lines
// and the same positions.
std::vector<std::string> ReadAllLinesByView(const std::string& path) {
    LineReader reader(path);
    // A second reader runs in step over the same file. Comparing positions after each line shows a
    // difference at the line where it begins.
    LineReader copying(path);
    std::vector<std::string> lines;
    while (!reader.atEnd()) {
        lines.emplace_back(reader.readLineView());
        copying.readLine();
        EXPECT_EQ(reader.position128(), copying.position128());
    }
    EXPECT_TRUE(copying.atEnd());
    return lines;
}

TEST(LineReader, EachLineEndEndsALine) {
    TempFolder dir;
    struct Case {
        // The text with a NUL is given its length, 10 bytes with the line end and 8 without; built
        // from the bare literal it would stop at the NUL.
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"no end", {"no end"}},
        {"\r\n", {""}},
        {"\r\r\n\n", {"", "", ""}},
        {"x\r", {"x"}},
        {std::string("nul\0byte\r\n", 10), {std::string("nul\0byte", 8)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        dir.write("f.txt", c.bytes);
        EXPECT_EQ(ReadAllLines(dir.internal("f.txt")), c.lines);
        EXPECT_EQ(ReadAllLinesByView(dir.internal("f.txt")), c.lines);
    }
}

TEST(LineReader, LinesLongerThanTheBufferAndEndsSplitAcrossBlocks) {
    TempFolder dir;
    const std::string longLine(200000, 'x');
    // A CR as the last byte of the first block, its LF in the next one.
    const std::string first(FileBlock::kSize - 1, 'a');
    // The CR sits at offset kSize - 1 and the LF opens the next block. Taken for two ends, they
    // would give an empty line between the first two. The CR before "tail" has no LF after it, so
    // the "t" must not be swallowed.
    dir.write("f.txt", first + "\r\n" + longLine + "\rtail");
    EXPECT_EQ(ReadAllLines(dir.internal("f.txt")), (std::vector<std::string>{first, longLine, "tail"}));
    EXPECT_EQ(ReadAllLinesByView(dir.internal("f.txt")), (std::vector<std::string>{first, longLine, "tail"}));
    // Short lines across a block boundary, ends of every kind.
    std::string mixed;
    std::vector<std::string> expected;
    // The order of the ends keeps the expected lines true: a line ended by CR is followed by one
    // ended by CR LF, so an empty line there, as i = 291 would be, still gives two ends. With LF
    // next, CR and LF would join into one end and a line would be missing.
    for (int i = 0; mixed.size() < 3 * FileBlock::kSize; ++i) {
        expected.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + static_cast<char>(i % 26)));
        mixed += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    dir.write("g.txt", mixed);
    EXPECT_EQ(ReadAllLinesByView(dir.internal("g.txt")), expected);
}

TEST(LineReader, PositionCountsWholeUnitsOf128BytesRoundedUp) {
    TempFolder dir;
    dir.write("f.txt", std::string(100, 'a') + "\r\n" + std::string(200, 'b') + "\r\n");
    LineReader reader(dir.internal("f.txt"));
    EXPECT_EQ(reader.length(), 304u);
    EXPECT_EQ(reader.position128(), 0u);
    reader.readLine();
    EXPECT_EQ(reader.position128(), 1u);  // 102 bytes
    reader.readLine();
    EXPECT_EQ(reader.position128(), 3u);  // 304 bytes: the whole file
    EXPECT_TRUE(reader.atEnd());
}

TEST(LineWriter, EndsEveryLineWithCrLf) {
    TempFolder dir;
    {
        LineWriter writer(dir.internal("out.txt"));
        writer.writeLine("a");
        writer.writeLine("");
        writer.writeLine(std::string(100000, 'z'));
        writer.commit();
    }
    EXPECT_EQ(dir.read("out.txt"), "a\r\n\r\n" + std::string(100000, 'z') + "\r\n");
}

// One key per file: names that lead to one file share it, other files and
// missing names do not.
TEST(FileSystem, IdentityTellsFilesApart) {
    TempFolder dir;
    dir.write("Sub/Demo.vbp", "Type=Exe\r\n");
    dir.write("Sub/Other.vbp", "Type=Exe\r\n");
    const std::optional<FileIdentity> demo = Files().identity(dir.internal("Sub\\Demo.vbp"));
    ASSERT_TRUE(demo.has_value());
    // The second value says whether the path leads to Demo.vbp. Other case and a ".." step must
    // not matter, on POSIX too, where the file system usually tells case apart.
    std::vector<std::pair<std::string, bool>> cases{
        {dir.internal("SUB\\demo.VBP"), true},
        {dir.internal("Sub\\..\\Sub\\Demo.vbp"), true},
        {dir.internal("Sub\\Other.vbp"), false},
    };
#ifndef _WIN32
    std::filesystem::create_hard_link(dir.path() / "Sub" / "Demo.vbp", dir.path() / "Hard.vbp");
    std::filesystem::create_symlink("Sub/Demo.vbp", dir.path() / "Soft.vbp");
    cases.emplace_back(dir.internal("Hard.vbp"), true);
    cases.emplace_back(dir.internal("Soft.vbp"), true);
#endif
    for (const auto& [path, same] : cases) {
        SCOPED_TRACE(path);
        const std::optional<FileIdentity> other = Files().identity(path);
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(*other == *demo, same);
    }
    // No file is an answer here, not an error: both calls return no value instead of throwing.
    EXPECT_FALSE(Files().identity(dir.internal("Sub\\Gone.vbp")).has_value());
    EXPECT_FALSE(Files().identity("").has_value());
}

TEST(Files, FailuresCarryTheClassicErrorNumbers) {
    TempFolder dir;
    dir.write("file.txt", "x");
    dir.write("ro.txt", "x");
    test::MakeReadOnly(dir.path() / "ro.txt");
    std::filesystem::create_directory(dir.path() / "sub");
    // A missing last name gives FileNotFound, a missing folder on the way PathNotFound. The same
    // folder "sub" gives FileNotFound when its length is asked for and PathFileAccess when it is
    // opened. The actions run later, in the loop, through ErrorOf.
    struct Case {
        const char* what;
        std::function<void()> action;
        int expected;
    } cases[] = {
        {"length of a missing file", [&] { FileLength(dir.internal("missing.txt")); }, err::FileNotFound},
        {"length in a missing folder", [&] { FileLength(dir.internal("nofolder\\x.txt")); }, err::PathNotFound},
        {"length of a folder", [&] { FileLength(dir.internal("sub")); }, err::FileNotFound},
        {"length of the empty path", [&] { FileLength(""); }, err::FileNotFound},
        {"delete a missing file", [&] { DeleteFile(dir.internal("missing.txt")); }, err::FileNotFound},
        {"delete a read-only file", [&] { DeleteFile(dir.internal("ro.txt")); }, err::PathFileAccess},
        {"make an existing folder", [&] { MakeFolder(dir.internal("sub")); }, err::PathFileAccess},
        {"make a folder in a missing one", [&] { MakeFolder(dir.internal("a\\b")); }, err::PathNotFound},
        {"open a folder for reading", [&] { LineReader r(dir.internal("sub")); }, err::PathFileAccess},
        {"open a read-only file for writing", [&] { LineWriter w(dir.internal("ro.txt")); }, err::PathFileAccess},
        {"copy over a read-only file", [&] { CopyFile(dir.internal("file.txt"), dir.internal("ro.txt")); },
         err::PathFileAccess},
        {"copy a missing file", [&] { CopyFile(dir.internal("missing.txt"), dir.internal("c.txt")); },
         err::FileNotFound},
#ifndef _WIN32
        // Drive letters and network paths name nothing on POSIX.
        {"drive-letter path", [&] { FileLength("C:\\Windows\\x.dll"); }, err::PathNotFound},
        {"network path", [&] { FileLength("\\\\server\\share\\x.frm"); }, err::PathNotFound},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.action), c.expected);
    }
    EXPECT_EQ(dir.read("ro.txt"), "x");
    EXPECT_FALSE(dir.exists("c.txt"));
}

TEST(Files, ErrorDescriptionsAreGerman) {
    EXPECT_EQ(RunError(53).description(), "Datei nicht gefunden");
    EXPECT_EQ(RunError(75).description(), "Fehler beim Zugriff auf Pfad/Datei");
    EXPECT_EQ(RunError(61).description(), "Datenträger voll");
}

TEST(Files, CopyOverwritesAndLeavesNoTemporaryFile) {
    TempFolder dir;
    dir.write("a.frm", "new\r\n");
    dir.write("_Backup/a.frm", "old copy");
    CopyFile(dir.internal("a.frm"), dir.internal("_Backup\\a.frm"));
    EXPECT_EQ(dir.read("_Backup/a.frm"), "new\r\n");
    // Counts all entries of the folder, those with a leading dot too; one means that nothing but
    // the copy is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "_Backup"), {}), 1);
}

TEST(Files, ReplaceContentKeepsPermissionBits) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    const auto file = dir.write("p.vbp", "old");
    // Neither the 0644 nor the 0600 that a newly made file often gets, so a replacement that did
    // not carry the bits over would show.
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    ReplaceFileContent(dir.internal("p.vbp"), "new content");
    EXPECT_EQ(dir.read("p.vbp"), "new content");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, SameContentComparesEveryByte) {
    TempFolder dir;
    const std::string big(200000, 'x');
    // Because `big` is one letter repeated, the text without its first byte is a pure prefix of
    // it, 199999 bytes against 200000, so no byte in the common part differs and the length has to
    // decide.
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"", "", true},
        {big, big, true},
        {big, big.substr(1), false},
        {big, big.substr(0, big.size() - 1) + "y", false},  // differs in the last block only
        {"abc", "abd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.size());
        dir.write("a", c.a);
        dir.write("b", c.b);
        EXPECT_EQ(SameContent(dir.internal("a"), dir.internal("b")), c.same);
    }
}

TEST(Files, FirstMatchListsOrdinaryVisibleFilesOnly) {
    TempFolder dir;
    std::filesystem::create_directories(dir.path() / "only-folders" / "sub");
    dir.write("only-hidden/.hidden", "x");
    // b.frm is written first, so the answer a.bas below shows that the order is by name, not by
    // creation.
    dir.write("files/b.frm", "x");
    dir.write("files/a.bas", "x");
    dir.write("files/noext", "x");
    // An empty name means no match, whether the folder holds just folders, just hidden files or is
    // missing; none of these throws.
    EXPECT_EQ(FirstMatch(dir.internal("only-folders\\*.*")), "");
    EXPECT_EQ(FirstMatch(dir.internal("only-hidden\\*.*")), "");
    EXPECT_EQ(FirstMatch(dir.internal("missing\\*.*")), "");
    EXPECT_EQ(FirstMatch(dir.internal("files\\*.*")), "a.bas");
    EXPECT_EQ(FirstMatch(dir.internal("files\\*.FRM")), "b.frm");
    EXPECT_EQ(FirstMatch(dir.internal("files\\n?ext")), "noext");
    EXPECT_EQ(FirstMatch(dir.internal("files\\*.cls")), "");
}

// The folder's names are remembered between the questions; the file layer's
// own creations and removals keep them current.
TEST(Files, FirstMatchAndPrefixNamesFollowTheLayersOwnChanges) {
    TempFolder dir;
    dir.write("f/b.frm", "x");
    const std::string folder = dir.internal("f\\");
    // This first question makes the layer remember the folder, so the later answers would be stale
    // if createNew, moveToNewName or removeFile did not update the names.
    EXPECT_EQ(FirstMatch(folder + "*.*"), "b.frm");
    Files().createNew(folder + "a.frm")->close();
    EXPECT_EQ(FirstMatch(folder + "*.*"), "a.frm");
    EXPECT_EQ(Files().namesStartingWith(folder, "a"), std::vector<std::string>{"a.frm"});
    // A move has two sides: a.frm has to leave the remembered names and c.frm has to enter them,
    // though b.frm is the first match again.
    Files().moveToNewName(folder + "a.frm", folder + "c.frm");
    EXPECT_EQ(FirstMatch(folder + "*.*"), "b.frm");
    EXPECT_EQ(Files().namesStartingWith(folder, "a"), std::vector<std::string>{});
    EXPECT_EQ(Files().namesStartingWith(folder, "c"), std::vector<std::string>{"c.frm"});
    Files().removeFile(folder + "b.frm");
    EXPECT_EQ(FirstMatch(folder + "*.*"), "c.frm");
}

}  // namespace
}  // namespace tulvex
