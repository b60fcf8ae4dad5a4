/*
 * Tests a file system that keeps writes, deletions and new folders in memory over another layer,
 * which it reads but does not change. While a ScopedFileSystem is alive, the free functions and
 * Files() work on the overlay; m_dir looks at the disk directly and so shows what really happened
 * there. The overlay then reports its changes as pairs of content before and after, either from
 * the start or since a mark. Two small layers defined here stand in for the real one: one counts
 * the calls it gets, the other shows a folder under a name the disk does not have.
 */
#include "preview/overlay_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/file_helpers.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

// Gives each test a fresh folder with an ordinary file, one in a sub-folder, a read-only one and,
// outside Windows, a link, together with an overlay over the real file system. The overlay is not
// installed by the fixture: a test opens a ScopedFileSystem for the part that is to run on it.
class OverlayTest : public ::testing::Test {
protected:
    OverlayTest() {
        m_dir.write("A.frm", "old A\r\n");
        m_dir.write("Sub/B.bas", "old B\r\n");
        m_dir.write("Locked.frm", "locked\r\n");
        test::MakeReadOnly(m_dir.path() / "Locked.frm");
#ifndef _WIN32
        std::filesystem::create_symlink(m_dir.path() / "A.frm", m_dir.path() / "Link.tmp");
#endif
    }

    std::string p(const std::string& relative = {}) const { return m_dir.internal(relative); }
    // Gives the number of the RunError that the operation throws, or 0 when it succeeds. Other
    // exceptions pass through and fail the test.
    int errorOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const RunError& e) {
            return e.number();
        }
        return 0;
    }

    TempFolder m_dir;
    // Members are built before the constructor's body writes the files, so the overlay has to find
    // them by asking the layer below later on. It is also destroyed before the folder it looks
    // into.
    OverlayFileSystem m_overlay{RealFiles()};
};

TEST_F(OverlayTest, WritesStayInMemoryAndLaterReadsSeeThem) {
    {
        ScopedFileSystem scope(m_overlay);
        EXPECT_EQ(ReadWholeFile(p("A.frm")), "old A\r\n");  // falls through
        ReplaceFileContent(p("A.frm"), "new A\r\n");
        // Copies what the view holds by now, "new A", and not the text on the disk; the length of
        // 7 below is its five characters and the line end.
        CopyFile(p("A.frm"), p("Sub\\C.bas"));
        EXPECT_EQ(ReadWholeFile(p("A.frm")), "new A\r\n");
        EXPECT_EQ(ReadWholeFile(p("Sub\\C.bas")), "new A\r\n");
        EXPECT_EQ(FileLength(p("Sub\\C.bas")), 7u);
        // The folder now has B.bas from the disk and C.bas from memory. One listing has to cover
        // both, and B.bas comes first.
        EXPECT_EQ(FirstMatch(p("Sub\\*.bas")), "B.bas");
        EXPECT_EQ(FirstMatch(p("Sub\\C*")), "C.bas");
    }
    EXPECT_EQ(m_dir.read("A.frm"), "old A\r\n");
    EXPECT_FALSE(m_dir.exists("Sub/C.bas"));
    // The atomic replacement's temporary files are gone in the view too.
    const auto changes = m_overlay.changedFiles();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].path, (m_dir.path() / "A.frm").lexically_normal());
    // Both sides are set for a changed file. A file that is new in the view has no `before`, and a
    // deleted one has no `after`.
    ASSERT_TRUE(changes[0].before && changes[0].after);
    EXPECT_EQ(*changes[0].before, "old A\r\n");
    EXPECT_EQ(*changes[0].after, "new A\r\n");
    EXPECT_EQ(changes[1].path, (m_dir.path() / "Sub" / "C.bas").lexically_normal());
    EXPECT_FALSE(changes[1].before);
}

TEST_F(OverlayTest, DeletionsHideFilesBelow) {
    ScopedFileSystem scope(m_overlay);
    DeleteFile(p("Sub\\B.bas"));
    EXPECT_EQ(errorOf([&] { ReadWholeFile(p("Sub\\B.bas")); }), err::FileNotFound);
    EXPECT_FALSE(FileExists(p("Sub\\B.bas")));
    // B.bas was the only file in Sub, so hiding it leaves the folder without files in the view
    // while the disk still has it.
    EXPECT_FALSE(FolderHasFiles(p("Sub\\")));
    // A second deletion has to fail as it would on a disk, although the layer below could still
    // find the file.
    EXPECT_EQ(errorOf([&] { DeleteFile(p("Sub\\B.bas")); }), err::FileNotFound);
    EXPECT_TRUE(m_dir.exists("Sub/B.bas"));
    const auto changes = m_overlay.changedFiles();
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0].before);
    EXPECT_EQ(*changes[0].before, "old B\r\n");
    EXPECT_FALSE(changes[0].after);
}

TEST_F(OverlayTest, FoldersAreMadeInMemory) {
    ScopedFileSystem scope(m_overlay);
    EXPECT_FALSE(FolderHasFiles(p("_Backup\\")));
    CreateFolder(p("_Backup\\"));
    // A missing folder and an empty one both answer false, so it is the copied file that makes the
    // next answer true.
    EXPECT_FALSE(FolderHasFiles(p("_Backup\\")));
    CopyFile(p("A.frm"), p("_Backup\\A.frm"));
    EXPECT_TRUE(FolderHasFiles(p("_Backup\\")));
    // The folder exists only in memory, yet making it again must be refused like one on the disk.
    EXPECT_EQ(errorOf([&] { MakeFolder(p("_Backup")); }), err::PathFileAccess);
    EXPECT_EQ(errorOf([&] { MakeFolder(p("Gone\\Deeper")); }), err::PathNotFound);
    // The disk has no such folder, so handing the request down would fail on systems that flush
    // folders.
    EXPECT_NO_THROW(Files().syncFolder(p("_Backup\\")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "_Backup"));
    ASSERT_EQ(m_overlay.createdFolders().size(), 1u);
    // Created folders are reported apart from changed files, and without the trailing backslash
    // they were made with.
    EXPECT_EQ(m_overlay.createdFolders()[0], (m_dir.path() / "_Backup").lexically_normal());
}

TEST_F(OverlayTest, ReadOnlyFilesAreRefusedAsBelow) {
    ScopedFileSystem scope(m_overlay);
    EXPECT_TRUE(Files().isReadOnly(p("Locked.frm")));
    EXPECT_EQ(errorOf([&] { DeleteFile(p("Locked.frm")); }), err::PathFileAccess);
    // The refusal comes when the writer is opened, before there is any text to lose.
    EXPECT_EQ(errorOf([&] { LineWriter w(p("Locked.frm")); }), err::PathFileAccess);
    EXPECT_EQ(errorOf([&] { ReplaceFileContent(p("Locked.frm"), "x"); }), err::PathFileAccess);
    // The rewritten text stays in the temporary file, as on disk.
    {
        // The inner block closes the writer before the file is used as the source of the
        // replacement.
        LineWriter w(p("~form.tmp"));
        w.writeLine("new");
        w.commit();
    }
    EXPECT_EQ(errorOf([&] { Files().replaceFile(p("~form.tmp"), p("Locked.frm")); }), err::PathFileAccess);
    // A refused replacement must leave both sides as they were: the source keeps its text under
    // its own name, and the target keeps its old content.
    EXPECT_EQ(ReadWholeFile(p("~form.tmp")), "new\r\n");
    EXPECT_EQ(ReadWholeFile(p("Locked.frm")), "locked\r\n");
}

// The same operation on the same tree fails with the same error over the
// overlay as on the real file system.
TEST_F(OverlayTest, ErrorsMatchTheRealFileSystem) {
    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    // Each operation is one that fails, so the run on the disk leaves the tree unchanged for the
    // run over the overlay, and one case does not disturb the next.
    const std::vector<Case> cases = {
        {"read a missing file", [&] { ReadWholeFile(p("Missing.frm")); }},
        {"read in a missing folder", [&] { ReadWholeFile(p("Nowhere\\A.frm")); }},
        {"read a folder", [&] { ReadWholeFile(p("Sub")); }},
        {"read an empty path", [&] { ReadWholeFile(""); }},
        {"length of a folder", [&] { FileLength(p("Sub")); }},
        {"length in a missing folder", [&] { FileLength(p("Nowhere\\A.frm")); }},
        {"delete a missing file", [&] { DeleteFile(p("Missing.frm")); }},
        {"delete a folder", [&] { DeleteFile(p("Sub")); }},
        {"delete a read-only file", [&] { DeleteFile(p("Locked.frm")); }},
        {"write in a missing folder", [&] { LineWriter w(p("Nowhere\\x.tmp")); }},
        {"write over a folder", [&] { LineWriter w(p("Sub")); }},
        {"write an empty path", [&] { LineWriter w(""); }},
        {"make an existing folder", [&] { MakeFolder(p("Sub")); }},
        {"make a folder over a file", [&] { MakeFolder(p("A.frm")); }},
        {"make a folder in a missing one", [&] { MakeFolder(p("Nowhere\\Deeper")); }},
        {"make an empty path", [&] { MakeFolder(""); }},
        {"rename a missing file", [&] { Files().replaceFile(p("Missing.frm"), p("A.frm")); }},
        {"a drive-letter path", [&] { ReadWholeFile("C:\\A.frm"); }},
        {"a network path", [&] { ReadWholeFile("\\\\server\\share\\A.frm"); }},
#ifndef _WIN32
        // The system would cut the name at the NUL and read A.frm.
        {"a name with a NUL", [&] { ReadWholeFile(p("A.frm") + std::string(1, '\0') + "x.frm"); }},
        {"write over a link", [&] { LineWriter w(p("Link.tmp")); }},
        // Windows has no flush of a folder, so nothing to fail there.
        {"sync a missing folder", [&] { Files().syncFolder(p("Nowhere\\")); }},
        {"sync a file as a folder", [&] { Files().syncFolder(p("A.frm\\")); }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs with no overlay installed and supplies the expected number, so the table needs none
        // of its own and holds on each platform.
        const int real = errorOf(c.operation);
        int overlaid = 0;
        {
            ScopedFileSystem scope(m_overlay);
            overlaid = errorOf(c.operation);
        }
        // Without this, an operation that succeeds on both sides would pass as 0 equal to 0 and
        // test nothing.
        EXPECT_NE(real, 0);
        EXPECT_EQ(overlaid, real);
    }
}

TEST_F(OverlayTest, NamesAreFoundIgnoringCaseAsOnDisk) {
    TULVEX_POSIX_ONLY();
    ScopedFileSystem scope(m_overlay);
    // Below: found in any case.
    EXPECT_EQ(ReadWholeFile(p("SUB\\b.BAS")), "old B\r\n");
    // Made in the view: found in any case as well, and the exact name wins.
    CreateFolder(p("Sub\\_Backup\\"));
    CopyFile(p("Sub\\B.bas"), p("Sub\\_Backup\\B.bas"));
    // One path mixes both sources: "sub" has to be matched against the disk's Sub, while "_BACKUP"
    // and "b.bas" exist only in memory.
    EXPECT_EQ(ReadWholeFile(p("sub\\_BACKUP\\b.bas")), "old B\r\n");
    EXPECT_TRUE(FolderHasFiles(p("SUB\\_backup")));
    // A file deleted in the view is no longer found under another case.
    DeleteFile(p("A.frm"));
    EXPECT_FALSE(FileExists(p("a.FRM")));
    // Climbing out and back names the same file.
    ReplaceFileContent(p("Sub\\..\\Sub\\B.bas"), "new B\r\n");
    // Both spellings must lead to one entry in memory; with an entry for each, this read would
    // still give the old text.
    EXPECT_EQ(ReadWholeFile(p("Sub\\B.bas")), "new B\r\n");
}

// What changed since a mark, against the content at the mark: a file the
// view had changed before stays out unless it changed again; one changed
// back to what it was at the mark is no change.
TEST_F(OverlayTest, ChangesSinceAMarkAreThoseAfterIt) {
    ScopedFileSystem scope(m_overlay);
    ReplaceFileContent(p("A.frm"), "first A\r\n");
    ReplaceFileContent(p("Sub\\B.bas"), "first B\r\n");
    CopyFile(p("A.frm"), p("Gone.frm"));
    ReplaceFileContent(p("Back.frm"), "back\r\n");
    // Four files differ from the disk at this point. Their content now, not the disk's, is what
    // later changes are measured against.
    const OverlayFileSystem::Mark mark = m_overlay.mark();
    EXPECT_TRUE(m_overlay.changesSince(mark).empty());
    ReplaceFileContent(p("A.frm"), "second A\r\n");
    DeleteFile(p("Gone.frm"));
    CopyFile(p("Sub\\B.bas"), p("Sub\\New.bas"));
    ReplaceFileContent(p("Back.frm"), "changed\r\n");
    ReplaceFileContent(p("Back.frm"), "back\r\n");
    // Made and deleted after the mark, so it is missing at both ends and must not be reported.
    CopyFile(p("Sub\\B.bas"), p("Brief.tmp"));
    DeleteFile(p("Brief.tmp"));

    const auto changes = m_overlay.changesSince(mark);
    // Of the six files touched, three count: A.frm has new text, Gone.frm was deleted and New.bas
    // was made. B.bas has not changed since the mark, Back.frm has its old text again and
    // Brief.tmp is gone.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].path.filename(), "A.frm");
    ASSERT_TRUE(changes[0].before && changes[0].after);
    // The text at the mark; the disk still has "old A".
    EXPECT_EQ(*changes[0].before, "first A\r\n");
    EXPECT_EQ(*changes[0].after, "second A\r\n");
    EXPECT_EQ(changes[1].path.filename(), "Gone.frm");
    ASSERT_TRUE(changes[1].before);
    EXPECT_EQ(*changes[1].before, "first A\r\n");
    EXPECT_FALSE(changes[1].after);
    EXPECT_EQ(changes[2].path.filename(), "New.bas");
    EXPECT_FALSE(changes[2].before);
    ASSERT_TRUE(changes[2].after);
    EXPECT_EQ(*changes[2].after, "first B\r\n");

    // From the start, and from a mark that a newer one replaced: every change.
    EXPECT_EQ(m_overlay.changesSince({}).size(), m_overlay.changedFiles().size());
    // Taking a mark ends the precise answer for the one before it, so a caller has to ask for its
    // changes before the next mark is taken.
    const OverlayFileSystem::Mark newer = m_overlay.mark();
    EXPECT_EQ(m_overlay.changesSince(mark).size(), m_overlay.changedFiles().size());
    EXPECT_TRUE(m_overlay.changesSince(newer).empty());
}

// Counts what the overlay asks of the layer below.
class CountingFiles final : public FileSystem {
public:
    std::unique_ptr<InputFile> openRead(const std::string& path) override { return count().openRead(path); }
    std::unique_ptr<OutputFile> openWrite(const std::string& path) override { return count().openWrite(path); }
    std::uint64_t fileLength(const std::string& path) override { return count().fileLength(path); }
    void removeFile(const std::string& path) override { count().removeFile(path); }
    void makeFolder(const std::string& path) override { count().makeFolder(path); }
    std::string firstMatch(const std::string& pattern) override { return count().firstMatch(pattern); }
    void replaceFile(const std::string& from, const std::string& to) override { count().replaceFile(from, to); }
    bool isReadOnly(const std::string& path) override { return count().isReadOnly(path); }
    EntryKind entryKind(const std::string& path, Links links) override { return count().entryKind(path, links); }
    std::vector<FolderEntry> folderEntries(const std::string& folder) override { return count().folderEntries(folder); }
    void syncFolder(const std::string& folder) override { count().syncFolder(folder); }

    std::size_t calls = 0;

private:
    // The overrides reach the real files through this function, so a call is counted before it is
    // passed on. It uses RealFiles() and not Files(), which would lead back into the overlay while
    // that is installed.
    FileSystem& count() {
        ++calls;
        return RealFiles();
    }
};

// Over many projects each takes a mark and asks what changed since: that
// costs the time of its own changes, whatever the projects before it
// changed (it was once every earlier change again, for every project).
TEST_F(OverlayTest, ChangesSinceAMarkCostTheirOwnSize) {
    CountingFiles below;
    OverlayFileSystem overlay(below);
    // Changes `earlier` files, takes a mark, changes one more file and returns how many calls to
    // the layer below the question about that one change costs.
    const auto askFor = [&](int earlier) {
        {
            ScopedFileSystem scope(overlay);
            for (int i = 0; i < earlier; ++i) ReplaceFileContent(p("E" + std::to_string(i) + ".frm"), "e\r\n");
        }
        // A file of the disk that this project alone changes.
        const std::string own = "Own" + std::to_string(earlier) + ".frm";
        // Written straight to the disk, so the file has a content below that the overlay must
        // fetch to tell what it was before.
        m_dir.write(own, "old\r\n");
        const OverlayFileSystem::Mark mark = overlay.mark();
        {
            ScopedFileSystem scope(overlay);
            ReplaceFileContent(p(own), "new\r\n");
        }
        // Reset only now, so that the calls made by the writes above are left out of the result.
        below.calls = 0;
        EXPECT_EQ(overlay.changesSince(mark).size(), 1u);
        return below.calls;
    };
    const std::size_t few = askFor(10);
    // The question does reach the layer below; with 0 calls the comparison that follows could not
    // show anything.
    EXPECT_GT(few, 0u);
    // Both rounds use the same overlay, so this one also carries the changes of the first. The
    // equal number shows that the cost does not grow with them.
    EXPECT_EQ(askFor(1000), few);
}

TEST_F(OverlayTest, AReaderKeepsWhatItOpened) {
    ScopedFileSystem scope(m_overlay);
    ReplaceFileContent(p("A.frm"), "first\r\n");
    // Opened between two replacements: the reader has to go on with the content it was opened on,
    // even though the view holds another one by the time it reads.
    LineReader reader(p("A.frm"));
    ReplaceFileContent(p("A.frm"), "second\r\n");
    EXPECT_EQ(reader.readLine(), "first");
}

// Shows the files of one folder of the disk under another name, one that
// does not exist on the disk: a view the overlay can only know through it.
class RenamedFolder final : public FileSystem {
public:
    RenamedFolder(std::string shown, std::string real) : m_shown(std::move(shown)), m_real(std::move(real)) {}

    std::unique_ptr<InputFile> openRead(const std::string& path) override { return files().openRead(real(path)); }
    std::unique_ptr<OutputFile> openWrite(const std::string& path) override { return files().openWrite(real(path)); }
    std::uint64_t fileLength(const std::string& path) override { return files().fileLength(real(path)); }
    void removeFile(const std::string& path) override { files().removeFile(real(path)); }
    void makeFolder(const std::string& path) override { files().makeFolder(real(path)); }
    std::string firstMatch(const std::string& pattern) override { return files().firstMatch(real(pattern)); }
    // Only the folder is translated; the prefix is the beginning of a file name and holds no path.
    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) override {
        return files().namesStartingWith(real(folder), prefix);
    }
    void replaceFile(const std::string& from, const std::string& to) override {
        files().replaceFile(real(from), real(to));
    }
    bool isReadOnly(const std::string& path) override { return files().isReadOnly(real(path)); }
    EntryKind entryKind(const std::string& path, Links links) override { return files().entryKind(real(path), links); }
    std::vector<FolderEntry> folderEntries(const std::string& folder) override {
        return files().folderEntries(real(folder));
    }
    void syncFolder(const std::string& folder) override { files().syncFolder(real(folder)); }

private:
    // Goes to the real files directly, since Files() would be the overlay that is asking, and the
    // call would run in a circle.
    static FileSystem& files() { return RealFiles(); }
    // Swaps the shown folder at the front of a path for the real one, so "Shown\Sub\B.bas" under
    // the test folder becomes "Sub\B.bas" there. Other paths pass unchanged.
    std::string real(const std::string& path) const {
        return path.starts_with(m_shown) ? m_real + path.substr(m_shown.size()) : path;
    }

    std::string m_shown;
    std::string m_real;
};

TEST_F(OverlayTest, EverythingBelowIsAskedOfTheLayerBelow) {
    RenamedFolder below(p("Shown"), m_dir.internal());
    OverlayFileSystem overlay(below);
    const auto shown = [this](const std::string& name) { return p("Shown\\" + name); };
    // The rest depends on this: if the overlay looked at the disk by itself instead of asking its
    // layer, it would find nothing under this name.
    ASSERT_FALSE(m_dir.exists("Shown"));
    {
        ScopedFileSystem scope(overlay);
        EXPECT_EQ(ReadWholeFile(shown("Sub\\B.bas")), "old B\r\n");
        EXPECT_EQ(FileLength(shown("A.frm")), 7u);
        EXPECT_TRUE(FileExists(shown("Locked.frm")));
        EXPECT_EQ(FirstMatch(shown("Sub\\*.bas")), "B.bas");
        EXPECT_EQ(FirstMatch(shown("*.frm")), "A.frm");
        // The errors of missing names and folders come from what the layer shows.
        EXPECT_EQ(errorOf([&] { ReadWholeFile(shown("Missing.frm")); }), err::FileNotFound);
        EXPECT_EQ(errorOf([&] { ReadWholeFile(shown("Nowhere\\X.frm")); }), err::PathNotFound);
        // The overlay can learn that the file is read-only only from its layer, as the disk has no
        // file at this path.
        EXPECT_EQ(errorOf([&] { DeleteFile(shown("Locked.frm")); }), err::PathFileAccess);
        ReplaceFileContent(shown("A.frm"), "new A\r\n");
        CreateFolder(shown("Sub\\_Backup\\"));
        CopyFile(shown("Sub\\B.bas"), shown("Sub\\_Backup\\B.bas"));
        EXPECT_TRUE(FolderHasFiles(shown("Sub\\_Backup")));
#ifndef _WIN32
        // Names in another letter case are found in the layer's listing, and
        // a link there is no file to write.
        EXPECT_EQ(ReadWholeFile(shown("SUB\\b.BAS")), "old B\r\n");
        EXPECT_EQ(errorOf([&] { Files().openWrite(shown("Link.tmp")); }), err::PathFileAccess);
#endif
    }
    // The scope has ended, but the overlay keeps its layer and can still get the old text of A.frm
    // through it.
    const auto changes = overlay.changedFiles();
    // A.frm and the copy in _Backup; the new folder itself is counted separately below.
    ASSERT_EQ(changes.size(), 2u);
    ASSERT_TRUE(changes[0].before && changes[0].after);
    EXPECT_EQ(*changes[0].before, "old A\r\n");
    EXPECT_EQ(*changes[0].after, "new A\r\n");
    EXPECT_FALSE(changes[1].before);
    EXPECT_EQ(overlay.createdFolders().size(), 1u);
    EXPECT_EQ(m_dir.read("A.frm"), "old A\r\n");
}

}  // namespace
}  // namespace tulvex
