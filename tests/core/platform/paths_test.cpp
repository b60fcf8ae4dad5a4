#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/run_error.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include "support/platform_skips.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;

TEST(Paths, FolderAndNameSplitAtTheLastBackslash) {
    EXPECT_EQ(FolderOf("C:\\Work\\Demo\\Demo.vbp"), "C:\\Work\\Demo\\");
    EXPECT_EQ(NameOf("C:\\Work\\Demo\\Demo.vbp"), "Demo.vbp");
    EXPECT_EQ(FolderOf("Demo.vbp"), "");
    EXPECT_EQ(NameOf("Demo.vbp"), "Demo.vbp");
}

// A native path may separate its folders by slashes on Windows too (a
// command line, a group file's folder joined by a program); the folder of
// such a project is in front of its last slash.
TEST(Paths, SlashesSeparateFoldersOnEverySystem) {
    EXPECT_EQ(InternalPath("Kunden/Kunden.vbp"), "Kunden\\Kunden.vbp");
    EXPECT_EQ(FolderOf(InternalPath("C:\\Work/Kunden/Kunden.vbp")), "C:\\Work\\Kunden\\");
    const std::optional<std::string> absolute = AbsoluteInternalPath("Kunden/Kunden.vbp");
    ASSERT_TRUE(absolute.has_value());
    EXPECT_EQ(NameOf(*absolute), "Kunden.vbp");
    EXPECT_EQ(NameOf(FolderOf(*absolute).substr(0, FolderOf(*absolute).size() - 1)), "Kunden");
}

TEST(Paths, NativeAndInternalPathsConvert) {
    TULVEX_POSIX_ONLY();
    EXPECT_EQ(InternalPath("/home/u/Demo/Demo.vbp"), "\\home\\u\\Demo\\Demo.vbp");
    EXPECT_EQ(NativePath("\\home\\u\\Demo\\Demo.vbp").string(), "/home/u/Demo/Demo.vbp");
    EXPECT_EQ(NativePath("Lib\\..\\x.bas").string(), "Lib/../x.bas");
}

TEST(Paths, NamesAreLookedUpIgnoringCaseWhenTheExactOneIsMissing) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("Forms/Main.frm", "main");
    dir.write("Forms/Sub/Deep.bas", "deep");
    EXPECT_EQ(ReadWholeFile(dir.internal("FORMS\\main.FRM")), "main");
    EXPECT_EQ(ReadWholeFile(dir.internal("forms\\SUB\\deep.bas")), "deep");
    // A new file in a folder written in another case lands in the existing folder.
    CopyFile(dir.internal("forms\\main.frm"), dir.internal("FORMS\\copy.frm"));
    EXPECT_EQ(dir.read("Forms/copy.frm"), "main");
}

TEST(Paths, TheExactNameWinsThenTheFirstInByteOrder) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("a.bas", "lower");
    dir.write("A.bas", "upper");
    dir.write("A.BAS", "both");
    EXPECT_EQ(ReadWholeFile(dir.internal("a.bas")), "lower");
    EXPECT_EQ(ReadWholeFile(dir.internal("A.BAS")), "both");
    EXPECT_EQ(ReadWholeFile(dir.internal("a.BAS")), "both");  // "A.BAS" < "A.bas" < "a.bas"
}

// Which member entries name their file by themselves: on POSIX only drive
// letters and network paths, since any other colon or doubled backslash is
// part of a relative path there; on Windows every colon and doubled backslash.
TEST(Paths, AbsoluteEntries) {
    const struct {
        const char* entry;
        bool posix;
        bool windows;
    } cases[] = {
        {"Main.frm", false, false},
        {"Sub\\Main.frm", false, false},
        {"..\\Shared\\Bar.ctl", false, false},
        {"\\VB\\Main.frm", false, false},
        {"C:\\VB\\Main.frm", true, true},
        {"c:Main.frm", true, true},
        {"\\\\server\\share\\Main.frm", true, true},
        {"ab:c.frm", false, true},
        {"1:Main.frm", false, true},
        {"Sub\\C:\\Main.frm", false, true},
        {"Sub\\\\Main.frm", false, true},
        {":", false, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
#ifdef _WIN32
        EXPECT_EQ(IsAbsoluteEntry(c.entry), c.windows);
#else
        EXPECT_EQ(IsAbsoluteEntry(c.entry), c.posix);
#endif
    }
}

// Runs a test body with the process's current folder in `folder`.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// A project path is made absolute as written: the current folder in front,
// nothing resolved or removed; a path the internal form cannot carry (a
// backslash inside a name) is refused, also when it is the current folder's.
TEST(Paths, ProjectPathsAreMadeAbsoluteAsWritten) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    std::filesystem::create_directories(dir.path() / "in");
    const std::string here = InternalPath((dir.path() / "in").string());
    {
        CurrentFolder inside(dir.path() / "in");
        EXPECT_EQ(AbsoluteInternalPath("p.vbp"), here + "\\p.vbp");
        EXPECT_EQ(AbsoluteInternalPath("./p.vbp"), here + "\\.\\p.vbp");
        EXPECT_EQ(AbsoluteInternalPath("../in/p.vbp"), here + "\\..\\in\\p.vbp");
        EXPECT_EQ(AbsoluteInternalPath("/x/../p.vbp"), "\\x\\..\\p.vbp");
        EXPECT_EQ(AbsoluteInternalPath("a\\b/p.vbp"), std::nullopt);
        EXPECT_EQ(AbsoluteInternalPath("/x/a\\b/p.vbp"), std::nullopt);
        EXPECT_EQ(AbsoluteInternal(""), here + "\\");
        EXPECT_EQ(AbsoluteInternal("p.vbp"), here + "\\p.vbp");
        EXPECT_EQ(AbsoluteInternal(".\\Sub\\"), here + "\\.\\Sub\\");
        EXPECT_EQ(AbsoluteInternal("\\x\\p.vbp"), "\\x\\p.vbp");
        EXPECT_EQ(AbsoluteInternal("C:\\x\\p.vbp"), "C:\\x\\p.vbp");
    }
    std::filesystem::create_directories(dir.path() / "a\\b");
    CurrentFolder inside(dir.path() / "a\\b");
    EXPECT_EQ(AbsoluteInternalPath("p.vbp"), std::nullopt);
    EXPECT_EQ(AbsoluteInternalPath("/x/p.vbp"), "\\x\\p.vbp");
    try {
        AbsoluteInternal("p.vbp");
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), err::BadFileNameOrNumber);
    }
}

// A NUL would end the name early at the system: the file before it must not
// be the one read, written or removed.
TEST(Paths, ANameWithANulIsRefused) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("a", "decoy");
    const std::string withNul = dir.internal("a") + std::string(1, '\0') + "b.frm";
    const struct {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"read", [&] { ReadWholeFile(withNul); }},
        {"replace", [&] { ReplaceFileContent(withNul, "new"); }},
        {"delete", [&] { DeleteFile(withNul); }},
        {"copy from", [&] { CopyFile(withNul, dir.internal("copy")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.operation();
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::BadFileNameOrNumber);
        }
        EXPECT_EQ(dir.read("a"), "decoy");
        EXPECT_FALSE(dir.exists("copy"));
    }
}

// Lookups ignoring case remember a folder's names; what this program and
// others create and remove afterwards must still be seen.
TEST(Paths, RememberedFolderNamesFollowEveryChange) {
    TULVEX_POSIX_ONLY();
    TempFolder dir;
    dir.write("Main.frm", "main");
    // A folder last changed a while ago: its listing is kept.
    const auto settle = [&] {
        std::filesystem::last_write_time(dir.path(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    settle();
    EXPECT_EQ(ReadWholeFile(dir.internal("MAIN.frm")), "main");
    EXPECT_THROW(ReadWholeFile(dir.internal("other.bas")), RunError);
    // Answered from the remembered names now.
    EXPECT_FALSE(LookUpNativePath(dir.internal("MAIN.frm")).missing);
    EXPECT_EQ(LookUpNativePath(dir.internal("MAIN.frm")).path, dir.path() / "Main.frm");
    EXPECT_TRUE(LookUpNativePath(dir.internal("other.bas")).missing);
    EXPECT_TRUE(Files().isFile(dir.internal("main.FRM")));
    EXPECT_FALSE(Files().isFile(dir.internal("other.bas")));

    dir.write("Other.BAS", "other");  // by another program
    EXPECT_TRUE(Files().isFile(dir.internal("other.bas")));
    EXPECT_EQ(ReadWholeFile(dir.internal("other.bas")), "other");
    settle();
    EXPECT_EQ(ReadWholeFile(dir.internal("OTHER.bas")), "other");

    ReplaceFileContent(dir.internal("New.frm"), "new");  // by us
    EXPECT_EQ(ReadWholeFile(dir.internal("NEW.FRM")), "new");
    Files().replaceFile(dir.internal("new.frm"), dir.internal("Moved.frm"));
    EXPECT_FALSE(Files().isFile(dir.internal("NEW.frm")));
    EXPECT_EQ(ReadWholeFile(dir.internal("MOVED.frm")), "new");
    DeleteFile(dir.internal("moved.frm"));
    EXPECT_THROW(ReadWholeFile(dir.internal("Moved.frm")), RunError);
    EXPECT_FALSE(Files().isFile(dir.internal("Moved.frm")));
    EXPECT_EQ(ReadWholeFile(dir.internal("main.FRM")), "main");
}

}  // namespace
}  // namespace tulvex
