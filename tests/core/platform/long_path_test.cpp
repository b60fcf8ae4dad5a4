// The extended-length form the Windows file layer gives every path. The
// conversion is plain text work, so it is checked on every system.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tulvex {
namespace {

TEST(LongPath, AbsolutePathsTakeTheExtendedForm) {
    const struct {
        const char* path;
        const char* extended;
    } cases[] = {
        // Drive paths.
        {"C:\\Projekte\\Kasse\\Kasse.vbp", "\\\\?\\C:\\Projekte\\Kasse\\Kasse.vbp"},
        {"d:\\x", "\\\\?\\d:\\x"},
        {"C:\\", "\\\\?\\C:\\"},
        {"C:/Projekte/Kasse/Kasse.vbp", "\\\\?\\C:\\Projekte\\Kasse\\Kasse.vbp"},
        {"C:\\\\Projekte\\\\\\Kasse.vbp", "\\\\?\\C:\\Projekte\\Kasse.vbp"},
        // Folder texts keep their closing separator.
        {"C:\\Projekte\\Kasse\\", "\\\\?\\C:\\Projekte\\Kasse\\"},
        {"C:\\Projekte\\Kasse\\_Backup\\", "\\\\?\\C:\\Projekte\\Kasse\\_Backup\\"},
        // "." and ".." as the system makes them, never above the drive.
        {"C:\\Projekte\\.\\Kasse\\..\\Lager\\L.vbp", "\\\\?\\C:\\Projekte\\Lager\\L.vbp"},
        {"C:\\a\\b\\..", "\\\\?\\C:\\a"},
        {"C:\\a\\b\\.", "\\\\?\\C:\\a\\b"},
        {"C:\\a\\..", "\\\\?\\C:\\"},
        {"C:\\..\\..\\a", "\\\\?\\C:\\a"},
        {"C:\\a\\..\\..\\b\\", "\\\\?\\C:\\b\\"},
        // Dots and spaces end no name of the system: dropped from the last
        // one, which the extended form would otherwise keep.
        {"C:\\a\\Form1.frm.", "\\\\?\\C:\\a\\Form1.frm"},
        {"C:\\a\\Form1.frm . .", "\\\\?\\C:\\a\\Form1.frm"},
        {"C:\\a\\b. \\c", "\\\\?\\C:\\a\\b. \\c"},
        {"C:\\a\\b. \\", "\\\\?\\C:\\a\\b. \\"},
        {"C:\\a\\...", "\\\\?\\C:\\a"},
        // Names that only look like steps, wildcards and non-ASCII stay.
        {"C:\\a\\...x\\.frm", "\\\\?\\C:\\a\\...x\\.frm"},
        {"C:\\a\\*.frm", "\\\\?\\C:\\a\\*.frm"},
        {"C:\\Men\xC3\xBC\\\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E.bas",
         "\\\\?\\C:\\Men\xC3\xBC\\\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E.bas"},
        // Network paths: the server and the share are the root.
        {"\\\\server\\share\\proj\\x.vbp", "\\\\?\\UNC\\server\\share\\proj\\x.vbp"},
        {"\\\\server\\share", "\\\\?\\UNC\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\?\\UNC\\server\\share\\"},
        {"//server/share/proj/x.vbp", "\\\\?\\UNC\\server\\share\\proj\\x.vbp"},
        {"\\\\server\\share\\a\\..\\..\\..\\b.vbp", "\\\\?\\UNC\\server\\share\\b.vbp"},
        {"\\\\server\\share\\.\\proj\\\\x.vbp", "\\\\?\\UNC\\server\\share\\proj\\x.vbp"},
        {"\\\\192.168.1.20\\Projekte$\\Kasse.vbp", "\\\\?\\UNC\\192.168.1.20\\Projekte$\\Kasse.vbp"},
        // Paths in the system's own forms are already what it takes.
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
        {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x"},
        {"\\\\.\\COM1", "\\\\.\\COM1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtendedLengthPath(c.path), std::optional<std::string>(c.extended));
    }
}

TEST(LongPath, PathsThatNeedAFolderFirstHaveNoExtendedForm) {
    for (const char* path :
         {"", "Kasse.vbp", "Sub\\a.frm", ".\\a.frm", "..\\a.frm", "\\Projekte\\a.frm", "C:", "C:a.frm", "1:\\a",
          "\\\\server", "\\\\server\\", "\\\\server\\\\share", "\\\\\\share", "//?/C:/a", "\\\\.", "\\\\?"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ExtendedLengthPath(path), std::nullopt);
    }
}

TEST(LongPath, LengthIsNoLimit) {
    std::string path = "C:\\Projekte";
    std::string expected = "\\\\?\\C:\\Projekte";
    for (int i = 0; i < 200; ++i) {
        const std::string name = "\\Ordner " + std::to_string(i) + " mit einem recht langen Namen";
        path += name;
        expected += name;
    }
    path += "\\Kasse.vbp";
    expected += "\\Kasse.vbp";
    ASSERT_GT(path.size(), 7000u);
    EXPECT_EQ(ExtendedLengthPath(path), std::optional<std::string>(expected));
}

TEST(LongPath, WorkedOutPathsAreWrittenAsAUserWritesThem) {
    const struct {
        const char* path;
        const char* plain;
    } cases[] = {
        {"\\\\server\\share\\proj\\..\\x.vbp", "\\\\server\\share\\x.vbp"},
        {"//server/share/proj/./x.vbp", "\\\\server\\share\\proj\\x.vbp"},
        {"\\\\?\\UNC\\server\\share\\a\\..\\x.vbp", "\\\\server\\share\\x.vbp"},
        {"\\\\?\\C:\\a\\..\\x.vbp", "C:\\x.vbp"},
        {"C:\\a\\x.vbp. ", "C:\\a\\x.vbp"},
        // Not absolute: left as it is.
        {"a\\..\\x.vbp", "a\\..\\x.vbp"},
        {"\\\\server", "\\\\server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WorkedOutPath(c.path), c.plain);
    }
}

TEST(LongPath, ThePrefixComesOffForTheUser) {
    const struct {
        const char* path;
        const char* plain;
    } cases[] = {
        {"\\\\?\\C:\\Projekte\\Kasse.vbp", "C:\\Projekte\\Kasse.vbp"},
        {"\\\\?\\UNC\\server\\share\\x.vbp", "\\\\server\\share\\x.vbp"},
        {"\\\\?\\unc\\server\\share\\x.vbp", "\\\\server\\share\\x.vbp"},
        {"C:\\Projekte\\Kasse.vbp", "C:\\Projekte\\Kasse.vbp"},
        {"\\\\server\\share\\x.vbp", "\\\\server\\share\\x.vbp"},
        {"\\\\.\\COM1", "\\\\.\\COM1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WithoutExtendedPrefix(c.path), c.plain);
        // And back: the same path for the system.
        if (const auto extended = ExtendedLengthPath(c.plain); extended && c.plain[0] != '\0' && c.plain[2] != '.') {
            EXPECT_EQ(WithoutExtendedPrefix(*extended), c.plain);
        }
    }
}

}  // namespace
}  // namespace tulvex
